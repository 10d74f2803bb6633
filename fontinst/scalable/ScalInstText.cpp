// The scalable-font installer's texts, kept in one place so that every screen uses the same.
#include "fontinst/scalable/ScalInstText.h"

namespace karsel::scalable {

// Builds the fixed texts of the installer's screens and turns its numeric codes into messages.
// Statuses, run errors and typeface errors are three separate number spaces, each with its own
// lookup: 7 is a full hard disk as a status, a memory failure as a run error and a missing
// character as a typeface error. A code must therefore go to the lookup of its own kind. The
// functions keep no state and only return text; showing it is left to the caller.
std::string indent(std::string_view text, std::size_t spaces) { return std::string(spaces, ' ') + std::string(text); }

// The disk number is written without padding and the drive is inserted as given, with a full stop
// after it: 2 and "A:" end in "in drive A:.".
std::string placeDiskLine(int disk, std::string_view drive)
{
    return "Place Disk #" + std::to_string(disk) + " of your Glyphora Scalable Font typeface package in drive " +
           std::string(drive) + ".";
}

// The text stops in mid-sentence on purpose: the single line of status 6 continues it with
// "typeface package in the drive and press <ENTER>.".
std::string notThisDiskLine(int disk)
{
    return "This is not Disk " + std::to_string(disk) + ". Place Disk " + std::to_string(disk) +
           " of your Glyphora Scalable Font";
}

std::vector<std::string> statusLines(int status)
{
    // A string_view does not convert implicitly to std::string, so the braced lists and the +
    // below need this copy.
    const std::string phone(kVendorPhone);
    switch (status) {
    case 3:
        return {"", "This is not a Glyphora Scalable Font typeface package disk.",
                "Please insert Disk 1 from the typeface package or a single update disk",
                "with the Glyphora diamond logo on it."};
    case 4:
        return {"", "Your Glyphora Scalable Font typeface package was manufactured prior to",
                "the font-scaling technology used by this program.", "",
                "If you have a single update disk with a Glyphora diamond logo on it,", "insert that disk.", "",
                "Otherwise, to obtain an upgrade, please contact Glyphora Inc. at", phone};
    case 5:
        return {"", "This is not Disk 1 of a Glyphora Scalable Font typeface package.", "Please insert Disk 1.", "",
                "Otherwise, contact Glyphora Inc. at " + phone};
    // No empty line comes first here, because this line completes the sentence begun by
    // notThisDiskLine.
    case 6: return {"typeface package in the drive and press <ENTER>."};
    case 7:
        return {"", "There is not sufficient space on your hard disk to copy the files. Please",
                "remove unnecessary files from your hard disk before restarting SCALINST."};
    case 8: return {"", "Data structure not initialized."};
    case 9: return {"", "The typeface data has not been read from the TFP file on Disk #1."};
    case 10: return {"", "The selected typeface is not in the typeface package."};
    case 11: return {"", "Unable to open source file!"};
    case 12: return {"", "Unable to read source file!"};
    case 13: return {"", "Unable to close file!"};
    case 14: return {"", "Unable to delete file!"};
    case 15: return {"", "Unable to allocate enough memory!"};
    // The last line ends with a colon, so the file names have to be shown after these lines.
    case 16:
        return {"", "The typefaces you selected are already installed on your hard disk.",
                "If you continue, the following files will be overwritten: "};
    case 18: return {"", "Can't write destination file!"};
    case 19: return {"", indent("No typefaces were selected or installed.", 13)};
    // "The above" relies on the file names already being on the screen.
    case 23:
        return {"", "The above *.SKO files already exists with write protection.", "",
                "See your DOS manual for the procedures you must use to remove these",
                "files from your hard disk before starting SCALINST again."};
    case 27:
        return {"", "Typeface installation begun, but not completed successfully. You cannot",
                "use these typefaces with this application until you return SCALINST", "successfully."};
    case 28: return {"", "Couldn't set SIGINT, <Ctrl-C> will not work."};
    // Status 0 lands here too, so success must not be looked up.
    default: return {"", "Not a valid error message."};
    }
}

// The views point to string literals and stay valid for the whole run. An unlisted number, 0
// included, gives an empty text rather than a placeholder.
std::string_view runErrorMessage(int runError)
{
    switch (runError) {
    case 1: return "Cannot find FONTS.FNX";
    // preCheck picks 2 or 3 by the chosen character set.
    case 2: return "Cannot find SKFASCII.FNX";
    case 3: return "Cannot find SKFROMA8.FNX";
    case 4: return "Cannot find SCALINST.DAT";
    case 5: return "Cannot open SCALINST.DAT";
    // registerPending returns 6 both when the list cannot be read and when the extended list
    // cannot be written back.
    case 6: return "Cannot open SCALINST.DAT during updating";
    case 7: return "Cannot allocate memory during subsetting";
    // addToCatalogue returns a failed CatalogueStatus as its plain number, so those values and the
    // run errors here must stay in step.
    case 8: return "Cannot allocate memory for FONTS.FNX during updating";
    case 9: return "Cannot open FONTS.FNX during updating";
    case 10: return "Cannot open Temporary FONTS.FNX during updating";
    case 11: return "Cannot read FONTS.FNX during updating";
    case 12: return "Cannot write temporary FONTS.FNX during updating";
    case 13: return "Cannot update FONTS.FNX";
    case 14: return "Invalid SKF directory";
    case 15: return "Invalid CSD (must be INTL or ASCII)";
    case 16: return "Invalid SKO directory";
    default: return "";
    }
}

std::string_view typefaceErrorMessage(int typefaceError)
{
    switch (typefaceError) {
    case 1: return "Cannot open TDF during updating SCALINST.DAT";
    // Also given when no stem could be chosen, when the list line cannot be formatted, or when a
    // listed stem is not a plain file name.
    case 2: return "TDF information is insufficient";
    case 4: return "Cannot open SKF during subsetting";
    // A source font shorter than 1024 bytes also ends here, even if it was read without error.
    case 5: return "Cannot read SKF during subsetting";
    // subsetError maps the subsetter's results to 7 to 14, with 14 for any result it does not
    // know.
    case 7: return "Character in SKFASCII.FNX is not found in SKF font";
    case 8: return "Cannot open SKF during subsetting";
    case 9: return "Cannot open SKFASCII.FNX during subsetting";
    // Set by the subsetter's own write failure or by the staged write of the finished font.
    case 10: return "Cannot create SKO during subsetting";
    case 11: return "Bad input SKF during subsetting";
    case 12: return "Out of memory during subsetting";
    case 13: return "Illegal platform number during subsetting";
    case 14: return "Unknow error during subsetting";
    case 15: return "Cannot open SKO during updating header";
    case 16: return "Cannot read SKO during updating header";
    case 17: return "Cannot allocate memory for header";
    case 18: return "Cannot read SKO during updating header";
    case 19: return "Cannot allocate memory for character buffer";
    case 21: return "Bad SKF specification";
    case 22: return "Cannot write SKO during updating header";
    default: return "";
    }
}

}  // namespace karsel::scalable
