// A log port over strings, for tests of everything that reports to the error log.
#pragma once

#include "fontinst/outline/ErrorLog.h"

#include <string>

namespace karsel::outline {

struct StringLogPort : LogPort {
    std::string log, err;
    bool fileExists = false;
    bool canOpen = true;
    int shown = 0;
    int exitStatus = -1;

    bool openLog(bool& existed) override
    {
        existed = fileExists;
        if (canOpen)
            fileExists = true;
        return canOpen;
    }
    void writeLog(std::string_view text) override { log += text; }
    void closeLog() override {}
    void writeStderr(std::string_view text) override { err += text; }
    void showLog() override { ++shown; }
    std::string sessionDate() override { return "Wed Jun 21 10:22:08 1989"; }
    void exitProgram(int status) override { exitStatus = status; }
};

} // namespace karsel::outline
