# The largest tree of the menu file format, as a mkmenu description (see run.sh).
BEGIN {
    split("Worksheet Range Copy Move File Print Graph Data System Edit Format Label", group, " ")
    split("Insert Delete Width Erase Save Load View Sort Fill Name", command, " ")
    for (s = 0; s < 60; s++) {
        sentence[s] = group[s % 12 + 1] ";" command[int(s / 12) % 10 + 1]
        printf "sentence \"%s\" template 0\n", sentence[s]
    }
    print "base"; print "menu"; print "pick \"Template\" data 0102030405060708090a0b0c"
    print "tree 700"
    print "menu"
    for (j = 1; j <= 16; j++) printf "pick \"Main menu pick %02d\" desc \"Opens submenu %d of the main menu\" sub %d query %d\n", j, j, j, j
    next_leaf = 17
    for (i = 1; i <= 16; i++) {
        print "menu"
        for (j = 1; j <= 16; j++) {
            printf "pick \"Submenu %02d pick %02d\" desc \"A pick of submenu %d that runs a command\" sentence \"%s\" query %d",
                i, j, i, sentence[(i * 16 + j) % 60], i * 100 + j
            if (next_leaf <= 250) printf " sub %d", next_leaf++
            printf "\n"
        }
    }
    print "menu"
    for (j = 1; j <= 8; j++) printf "pick \"Leaf pick %02d\" hot 3 \"A\" desc \"Runs its command and stays\" stay sentence \"%s\" query %d\n", j, sentence[j], 10000 + j
    for (m = 18; m <= 250; m++) print "menu shares 17"
}
