// Every fixed text of the scalable-font installer: status screens, run errors, typeface errors
// and the lines of its screens.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace karsel::scalable {

inline constexpr std::string_view kHostProductName = "Karsel Pro";
inline constexpr std::string_view kVendorPhone = "1-800-555-0199";

// Statuses of the package reader and the installer flow.
enum Status : int {
    kOk = 0,
    kNotPackageDisk = 3,
    kOldPackage = 4,
    kNotDiskOne = 5,
    kWrongDisk = 6,
    kNoSpace = 7,
    kNotInitialized = 8,
    kNotRead = 9,
    kNoSuchTypeface = 10,
    kCannotOpenSource = 11,
    kCannotReadSource = 12,
    kCannotClose = 13,
    kCannotDelete = 14,
    kNoMemory = 15,
    kAlreadyInstalled = 16,
    kCannotWrite = 18,
    kNothingSelected = 19,
    kWriteProtected = 23,
    kNotCompleted = 27,
    kNoSigint = 28,
};

// The lines of a status screen, the empty line before the message included (none for 6).
[[nodiscard]] std::vector<std::string> statusLines(int status);
[[nodiscard]] std::string_view runErrorMessage(int runError);
[[nodiscard]] std::string_view typefaceErrorMessage(int typefaceError);

inline constexpr std::string_view kQuitText = "To quit, press the <Ctrl-C> keys.";
inline constexpr std::string_view kContinueText = "Press <ENTER> to continue.";
inline constexpr std::string_view kPressYN = "Press Y or N. Then press <ENTER>.";
inline constexpr std::string_view kCompleted = "Typeface installation completed.";

[[nodiscard]] std::string indent(std::string_view text, std::size_t spaces);
// "Place Disk #n of your ... in drive X." and "This is not Disk n. Place Disk n of your ...".
[[nodiscard]] std::string placeDiskLine(int disk, std::string_view drive);
[[nodiscard]] std::string notThisDiskLine(int disk);

}  // namespace karsel::scalable
