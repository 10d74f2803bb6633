# Writes the largest tree the reader takes: 251 menus and 2340 picks in all, every pick with a
# name, a description and a sentence. The root's 16 picks each open a menu of 16 picks; 234
# picks of those open a third level that takes the remaining 2068 picks.
function pickLines(pad) {
    pick++
    printf "%s \"Pick %04d\"  Quit ?=%d {/ File;Save}\r\n", pad, pick, pick
    printf "%s      \"Text of %04d\"\r\n", pad, pick
}
BEGIN {
    pick = 0; third = 0
    printf "(\r\n"
    for (a = 0; a < 16; a++) {
        pickLines("")
        printf " (\r\n"
        subs = (a < 10) ? 15 : 14
        for (b = 0; b < 16; b++) {
            pickLines(" ")
            if (b >= subs) continue
            printf "  (\r\n"
            n = (third < 196) ? 9 : 8
            third++
            for (c = 0; c < n; c++) pickLines("  ")
            printf "  )\r\n"
        }
        printf " )\r\n"
    }
    printf ")\r\n"
}
