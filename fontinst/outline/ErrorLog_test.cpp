// Error log layout, conversions and the summary.
#include "fontinst/outline/ErrorLog.h"
#include "fontinst/outline/TestLogPort.h"

#include <gtest/gtest.h>

namespace karsel::outline {
namespace {

// Runs ErrorLog against a StringLogPort and checks the texts collected in port.log and port.err,
// whole or by searching for a part. Port fields set before the first report choose the situation,
// such as an existing file or a log that cannot be opened, while shown and exitStatus record calls
// that leave no text. An ErrorLog carries its count and context from one report to the next, so
// each scenario builds a fresh port and log.
TEST(ErrorLog, TwoJobsGetHeadingContextAndJobLines)
{
    StringLogPort port;
    ErrorLog log(port);
    log.setContext(-1, kGeneratorName);
    // The empty name keeps the generator name from the call above, just as the -1 there left the
    // job unset, so the first report prints both the heading and "Job #3".
    log.setContext(3, "");
    log.report(kWarning, 102, false, "Ignoring resolution = %d: Illegal value", {400LL});
    log.report(kWarning, 107, false, "Overwriting file \"%s\"", {std::string("C:\\K\\X.SFO")});
    // Only the job differs here, so the expected text has a "Job #4" line but no second heading.
    log.setContext(4, kGeneratorName);
    log.report(kError, 105, false, "Failure loading compressed font \"%s\"", {std::string("A:\\F.GCO")});
    std::string want = "\nOutlInstall Error Log: Session of Wed Jun 21 10:22:08 1989\n"
                       "\n" +
                       std::string(77, '=') + "\n** " + std::string(kGeneratorName) +
                       " **\n"
                       "Job #3\n"
                       "Warning (102): *** Ignoring resolution = 400: Illegal value\n"
                       "Warning (107): *** Overwriting file \"C:\\K\\X.SFO\"\n"
                       "Job #4\n"
                       "Error (105): *** Failure loading compressed font \"A:\\F.GCO\"\n";
    EXPECT_EQ(port.log, want);
    EXPECT_EQ(log.count(), 3);

    log.summary();
    EXPECT_EQ(port.err, "\n*** OutlInstall generated 3 errors/warnings in file \"ERROR.LOG\".\n");
    EXPECT_EQ(port.shown, 1);
}

TEST(ErrorLog, ExistingFileGetsThreeEmptyLinesFirst)
{
    StringLogPort port;
    port.fileExists = true;
    ErrorLog log(port);
    // This type prints no "Warning (n):" prefix, and with no context set there is no ruled heading
    // either.
    log.report(kNoHeading, -1, false, "plain");
    EXPECT_EQ(port.log, "\n\n\n\nOutlInstall Error Log: Session of Wed Jun 21 10:22:08 1989\n*** plain\n");
}

TEST(ErrorLog, ElevenConversionsDiscardTheMessage)
{
    StringLogPort port;
    ErrorLog log(port);
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "%d ";
    log.report(kError, 200, false, eleven, {1LL});
    // Dropping the first three characters leaves ten conversions, the most a message may have. The
    // "%%" is not counted, otherwise this text would be discarded too.
    log.report(kError, 201, false, eleven.substr(3) + "100%%",
               {1LL, 2LL, 3LL, 4LL, 5LL, 6LL, 7LL, 8LL, 9LL, 10LL});
    EXPECT_NE(port.log.find("Error (200): Too many arguments to the message: discarding it\n"),
              std::string::npos);
    EXPECT_NE(port.log.find("Error (201): *** 1 2 3 4 5 6 7 8 9 10 100%\n"), std::string::npos);
}

TEST(ErrorLog, ConversionsAndInternalErrors)
{
    struct Case {
        const char* text;
        std::vector<LogArg> args;
        const char* want;
    } cases[] = {
        {"at %lX", {0x1F2ALL}, "at 1F2A"},     {"%lx: %x.", {0x12LL, 0xE300LL}, "12: e300."},
        {"id %u", {65535LL}, "id 65535"},      {"%ld bytes", {128001LL}, "128001 bytes"},
        {"missing %d %s|", {}, "missing 0 |"},
    };
    // The last case has no arguments, so %d reads 0 and %s the empty text.
    for (const Case& c : cases)
        EXPECT_EQ(formatMessage(c.text, c.args), c.want) << c.text;

    StringLogPort port;
    ErrorLog log(port);
    log.report(kError, 1073, true, "ignored %s", {std::string("x")});
    EXPECT_NE(port.log.find("Error (1073): *** Internal Error\n"), std::string::npos);
}

TEST(ErrorLog, FatalReportsAbortWithTheirStatus)
{
    for (int type : {kFatal, kFatalJobFile}) {
        StringLogPort port;
        ErrorLog log(port);
        log.setContext(-1, kGeneratorName);
        // The test port's exit returns, which is why report can hand back the status that the real
        // program would end with.
        int status = log.report(type, 100, false, "Cannot open job file \"%s\"", {std::string("001xyz")});
        int want = type == kFatal ? 1 : 2;
        EXPECT_EQ(status, want);
        EXPECT_EQ(port.exitStatus, want);
        EXPECT_NE(port.log.find("FATAL ERROR (100): *** Cannot open job file \"001xyz\"\nAborting " +
                                std::string(kGeneratorName) + ".\n"),
                  std::string::npos);
        // The closing summary comes from the fatal report itself: summary() is not called here.
        EXPECT_EQ(port.err, "\n*** OutlInstall aborted\n\n*** OutlInstall generated 1 errors/warnings in "
                            "file \"ERROR.LOG\".\n");
    }
    StringLogPort port;
    ErrorLog log(port);
    // With no context name the abort line falls back to "the program".
    log.report(kFatal, 101, false, "x");
    EXPECT_NE(port.log.find("Aborting the program.\n"), std::string::npos);
}

TEST(ErrorLog, UnopenableLogGoesToStandardError)
{
    StringLogPort port;
    // Without a log file the entry moves to standard error, the summary names no file and nothing
    // is shown on the console.
    port.canOpen = false;
    ErrorLog log(port);
    log.report(kWarning, 110, false, "Cannot open file \"%s\"", {std::string("ss.fnx")});
    log.summary();
    EXPECT_TRUE(port.log.empty());
    EXPECT_NE(port.err.find("Warning (110): *** Cannot open file \"ss.fnx\"\n"), std::string::npos);
    EXPECT_NE(port.err.find("\n*** OutlInstall generated 1 errors/warnings\n"), std::string::npos);
    EXPECT_EQ(port.err.find("ERROR.LOG"), std::string::npos);
    EXPECT_EQ(port.shown, 0);
}

TEST(ErrorLog, NoReportNoSummary)
{
    StringLogPort port;
    ErrorLog log(port);
    log.summary();
    EXPECT_TRUE(port.err.empty());
    EXPECT_EQ(port.shown, 0);
}

} // namespace
} // namespace karsel::outline
