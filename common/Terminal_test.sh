#!/usr/bin/env bash
# The console layer through a real pipe: line editing, end-of-line handling, push-back and the
# output codes, one case per line of the table below.
set -u
probe=$1
fail=0
# check NAME INPUT(printf format) EXPECTED(printf format) ARGS...
check() {
    local name=$1 input=$2 want=$3
    shift 3
    local got
    got=$(printf "$input" | "$probe" "$@" | od -An -tx1 | tr -s ' \n' ' ')
    local expect
    expect=$(printf "$want" | od -An -tx1 | tr -s ' \n' ' ')
    if [ "$got" != "$expect" ]; then
        echo "FAIL $name: got [$got] want [$expect]"
        fail=1
    fi
}
check plain        'abc\r\n'        'abc[abc]\r\n'                         line 10
check backspace    'ab\bc\r'        'ab\b \bc[ac]\r\n'                     line 10
check bs-at-start  '\bx\r'          'x[x]\r\n'                             line 10
check full-bell    'abcd\r'         'abc\a[abc]\r\n'                       line 3
check tab-stop     'a\tb\r'         'a       b[a       b]\r\n'             line 20
check tab-cut      '\tb\r'          '    \a[    ]\r\n'                     line 4
check escape-ends  'ab\033cd\r'     'ab[ab]\r\n'                           line 10
check lf-alone     'ab\ncd\r'       'ab\ncd[ab\ncd]\r\n'                   line 10
check crlf-lines   'ab\r\ncd\r\n'   'ab[ab]\r\ncd[cd]\r\n'                 line 10 2
check eof-ends     'ab'             'ab[ab]\r\n[]\r\n'                     line 10 2
check chars-crlf   'a\r\nb'         '97 30 98 \r\n'                        chars 3
check chars-lf     'a\nb'           '97 10 98 \r\n'                        chars 3
check push-back    'xpy'            '120 112 112 121 \r\n'                chars 4
check output-codes ''               'a\r\n\b \bb\r\nCannot open: x.MU\r\n' write
exit $fail
