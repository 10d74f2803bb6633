#!/usr/bin/env bash
# The worksheet compression engine: a sample worksheet compressed by wrpsave with and without a
# password, read back by wrpdump and compared with the input; without the password, and with a
# wrong one, the enciphered worksheet is refused.
set -euo pipefail
"$BIN/mkrecords" "$DEMO/wrpcodec/budget.txt" budget.rec
"$BIN/mkrecords" --generate 20000 --seed 4 large.rec
printf 'Ledger26\n' > password.txt
# The programs name the files they make in upper case, as on a DOS disk.
for sheet in BUDGET LARGE; do
    "$BIN/wrpsave" ${sheet,,}.rec $sheet.WRP
    "$BIN/wrpsave" --password-file password.txt ${sheet,,}.rec $sheet-PW.WRP
    "$BIN/wrpdump" -o $sheet.BACK $sheet.WRP
    "$BIN/wrpdump" --password-file password.txt -o $sheet-PW.BACK $sheet-PW.WRP
    cmp ${sheet,,}.rec $sheet.BACK
    cmp ${sheet,,}.rec $sheet-PW.BACK
    echo "${sheet,,}: $(stat -c %s ${sheet,,}.rec) bytes of records -> $(stat -c %s $sheet.WRP) bytes compressed," \
         "$(stat -c %s $sheet-PW.WRP) with a password; both read back unchanged"
done
echo "--- wrpdump BUDGET-PW.WRP (enciphered, with its password):"
"$BIN/wrpdump" --password-file password.txt BUDGET-PW.WRP
echo "--- without the password, and with a wrong one:"
echo "(expected: both refused, with exit status 1)"
"$BIN/wrpdump" BUDGET-PW.WRP || echo "exit status $?"
printf 'Ledger25\n' > wrong.txt
"$BIN/wrpdump" --password-file wrong.txt BUDGET-PW.WRP || echo "exit status $?"
