# A package description of n distinct typefaces for mkpkg (awk -v n=COUNT -f many.awk):
# typeface i gets the stem letters of i in base 36, so every stem is new; its font has the four
# characters of the host's ASCII set and one outside it (a vendor font is longer than the
# subsetter's first read of 1024 bytes).
BEGIN {
    d = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    pad = ""; for (k = 0; k < 600; k++) pad = pad "5a"
    print "package BIGPKG"
    for (i = 0; i < n; i++) {
        a = substr(d, int(i / 1296) % 36 + 1, 1); b = substr(d, int(i / 36) % 36 + 1, 1); c = substr(d, i % 36 + 1, 1)
        name = sprintf("F%05d", i)
        print "typeface"
        print "  tdf " name ".TDF 1"
        print "  skf " name ".SKF 1"
        print "  FONTNAME=Face" i
        print "  SHORTFACE=" a b "face"
        print "  FONTFORM=" c "orm"
        print "  ITALIC=0"; print "  MSWEIGHT=400"; print "  SERIF=1"
        print "  menulabel=Face " i
        print "  font"; print "    first 60"
        for (ch = 65; ch <= 68; ch++) print "    char " ch " id=10" ch " width=500 outline=0102"
        print "    char 90 id=1090 width=100 outline=" pad
        print "  endfont"
        print "end"
    }
    print "host"
    print "  record 3 1 HOST Host Courier"
    print "  charset ascii 65-68 1065"
    print "  charset intl 65-68 1065"
    print "end"
}
