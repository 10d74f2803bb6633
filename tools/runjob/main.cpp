// runjob: runs a subset font job file on its own, as the outline installer's generator does,
// without registering the fonts it makes. A fresh error.log goes to the current directory.
#include "fontinst/outline/DosHost.h"
#include "platform/Console.h"
#include "tools/shared/ToolMain.h"

#include <string>

using namespace karsel;
using namespace karsel::outline;

namespace {

constexpr std::string_view kUsage =
    "usage: runjob JOBFILE [SUBSETDIR]\n"
    "Runs the jobs of a subset font job file (first line $SO, then [jobN] sections with\n"
    "font =, outfile =, csd =, resolution =, rules =, ids =, extents =, hierarchy =,\n"
    "kerning_pairs =, track_kerning =). Subset fonts go to SUBSETDIR (default: the\n"
    "current directory); reports go to error.log, with the summary at the end.\n"
    "Exit status: 0 when nothing was reported, 1 after reports, 2 when the job file\n"
    "cannot be opened.\n";

// The generator's reports quote the job file and the fonts: on the screen their non-printing
// bytes are shown escaped, in error.log they stay as the installer writes them.
class ScreenSafeLogPort : public DosLogPort {
  public:
    void writeStderr(std::string_view text) override { DosLogPort::writeStderr(tool::printable(text, true)); }
    void showLog() override
    {
        const auto log = fontinst::readWholeFile(kLogName);
        if (log.error == dos::err::none)
            console::write(tool::printable(asText(log.bytes), true));
    }
};

int runJobs(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return tool::usageError();
    std::string dir = argc == 3 ? argv[2] : "";
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
        dir += '\\';
    // A run starts a fresh error.log, as the installer does, so it shows only its own reports.
    (void)dos::remove(kLogName);
    ScreenSafeLogPort port;
    ErrorLog log(port);
    DosGeneratorHost host;
    int status = runJobFile(argv[1], dir, host, log);
    if (status != 0)
        return status;
    log.summary();
    return log.count() == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) { return tool::run(argc, argv, "runjob", kUsage, runJobs); }
