#!/usr/bin/env bash
# The worksheet compression engine: a sample worksheet compressed by wrpsave with and without a
# password, read back by wrpdump and compared with the input; without the password, and with a
# wrong one, the enciphered worksheet is refused.
set -euo pipefail
"$BIN/mkrecords" "$DEMO/wrpcodec/budget.txt" budget.rec
"$BIN/mkrecords" --generate 20000 --seed 4 large.rec
printf 'Ledger26\n' > password.txt
for sheet in budget large; do
    "$BIN/wrpsave" $sheet.rec $sheet.wrp
    "$BIN/wrpsave" --password-file password.txt $sheet.rec $sheet-pw.wrp
    "$BIN/wrpdump" -o $sheet.back $sheet.wrp
    "$BIN/wrpdump" --password-file password.txt -o $sheet-pw.back $sheet-pw.wrp
    cmp $sheet.rec $sheet.back && cmp $sheet.rec $sheet-pw.back
    echo "$sheet: $(stat -c %s $sheet.rec) bytes of records -> $(stat -c %s $sheet.wrp) bytes compressed," \
         "$(stat -c %s $sheet-pw.wrp) with a password; both read back unchanged"
done
echo "--- wrpdump budget-pw.wrp (enciphered, with its password):"
"$BIN/wrpdump" --password-file password.txt budget-pw.wrp
echo "--- without the password, and with a wrong one:"
echo "(expected: both refused, with exit status 1)"
"$BIN/wrpdump" budget-pw.wrp || echo "exit status $?"
printf 'Ledger25\n' > wrong.txt
"$BIN/wrpdump" --password-file wrong.txt budget-pw.wrp || echo "exit status $?"
