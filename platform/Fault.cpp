// Fault injection rules: parsing the KARSEL_FAULT text and counting operations against them.
#include "platform/Fault.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace karsel::fault {
namespace {

// loaded says that the plan is settled, be it from the environment or from set(), so the variable
// is not read again until reload() clears it. The plan also carries the running count of each
// rule.
struct State {
    bool loaded = false;
    Plan plan;
};

State& state()
{
    static State s;
    return s;
}

// The word must match exactly, lower case included. These words have to agree with those in
// opName, so that a traced operation can be named in a rule.
std::optional<Op> opNamed(std::string_view word)
{
    static constexpr std::pair<std::string_view, Op> names[] = {
        {"write", Op::write},   {"read", Op::read},     {"seek", Op::seek},
        {"close", Op::close},   {"rename", Op::rename}, {"open", Op::open},
        {"create", Op::create}, {"delete", Op::remove}, {"commit", Op::commit}, {"alloc", Op::alloc},
        {"kill", Op::kill},
    };
    for (const auto& [n, op] : names)
        if (n == word) return op;
    return std::nullopt;
}

// Digits only, without sign or space. The limit of 18 digits keeps the value below 10^18, so the
// 64-bit sum cannot overflow.
std::optional<std::uint64_t> number(std::string_view text)
{
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

// One rule "op:N[+][=V][@NAME]" into plan; false when malformed.
bool parseRule(std::string_view text, Plan& plan)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    std::string_view word = text.substr(0, colon);
    std::string_view rest = text.substr(colon + 1);
    if (word == "free") {
        auto v = number(rest);
        if (!v) return false;
        plan.freeBytes = *v;
        return true;
    }
    auto op = opNamed(word);
    if (!op) return false;
    Rule rule;
    rule.op = *op;
    if (auto at = rest.find('@'); at != std::string_view::npos) {
        rule.name = std::string(rest.substr(at + 1));
        rest = rest.substr(0, at);
        if (rule.name.empty()) return false;
    }
    if (auto eq = rest.find('='); eq != std::string_view::npos) {
        auto v = number(rest.substr(eq + 1));
        if (!v || *v > 0xFFFFFFFFu) return false;
        rule.value = static_cast<std::uint32_t>(*v);
        rest = rest.substr(0, eq);
    }
    if (!rest.empty() && rest.back() == '+') {
        rule.andLater = true;
        rest.remove_suffix(1);
    }
    auto n = number(rest);
    // hit() counts before it compares, so a count of 0 could not fire. The upper limit keeps the
    // value within an int.
    if (!n || *n == 0 || *n > 1000000) return false;
    rule.nth = static_cast<int>(*n);
    plan.rules.push_back(std::move(rule));
    return true;
}

Plan& current()
{
    State& s = state();
    if (!s.loaded) {
        // Set before parsing, so a text that is malformed is tried once and leaves the plan empty.
        s.loaded = true;
        if (const char* text = std::getenv("KARSEL_FAULT"))
            if (auto p = parse(text)) s.plan = std::move(*p);
    }
    return s.plan;
}

std::string_view lastComponent(std::string_view path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool sameName(std::string_view a, std::string_view b)
{
    // The views need not end in a zero byte, so the length is passed along; the sizes are compared
    // first, which keeps the comparison within both.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view opName(Op op)
{
    static constexpr std::string_view names[] = {"write", "read",   "seek",   "close", "rename", "open",
                                                 "create", "delete", "commit", "alloc", "kill"};
    // The table is indexed by the value of the enum, so its order must follow the declaration of
    // Op.
    return names[static_cast<int>(op)];
}

// One line per operation into the KARSEL_FAULT_TRACE file, appended and flushed at once so
// that a run that is killed keeps its trace.
void trace(Op op, std::string_view name)
{
    // Opened at the first operation and kept for the rest of the run; reload() does not make it
    // look at the variable again.
    static FILE* file = [] {
        const char* path = std::getenv("KARSEL_FAULT_TRACE");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!file) return;
    const std::string_view word = opName(op);
    std::fprintf(file, "%.*s %.*s\n", static_cast<int>(word.size()), word.data(), static_cast<int>(name.size()),
                 name.data());
    std::fflush(file);
}

// A kill rule counts file operations of every kind.
bool counts(const Rule& rule, Op op) { return rule.op == op || (rule.op == Op::kill && op != Op::alloc); }

} // namespace

std::optional<Plan> parse(std::string_view text)
{
    Plan plan;
    while (!text.empty()) {
        auto comma = text.find(',');
        std::string_view rule = text.substr(0, comma);
        // Empty items, as in "a,,b", are skipped, but one malformed rule discards the whole plan.
        if (!rule.empty() && !parseRule(rule, plan)) return std::nullopt;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return plan;
}

void set(Plan plan)
{
    state().loaded = true;
    state().plan = std::move(plan);
}

// The empty plan counts as loaded, so KARSEL_FAULT stays ignored afterwards; reload() is the call
// that brings it back.
void clear() { set(Plan{}); }

void reload()
{
    state().loaded = false;
    state().plan = Plan{};
}

const Rule* hit(Op op, std::string_view hostPath)
{
    // Traced before the rules are looked at, so a run without a plan is recorded too, and a killed
    // one shows the operation it died at.
    trace(op, lastComponent(hostPath));
    const Rule* fired = nullptr;
    for (Rule& rule : current().rules) {
        if (!counts(rule, op)) continue;
        if (!rule.name.empty() && !sameName(rule.name, lastComponent(hostPath))) continue;
        // Each matching rule counts, even after another has fired, so their counts do not depend
        // on each other. With "write:2+" the second write fires and so does each later one. The
        // first rule in plan order that fires is returned; the pointer leads into the plan and
        // ends with it at the next set() or reload().
        ++rule.seen;
        if (rule.seen == rule.nth || (rule.andLater && rule.seen > rule.nth)) {
            if (rule.op == Op::kill) std::raise(SIGKILL);
            if (!fired) fired = &rule;
        }
    }
    return fired;
}

std::optional<std::uint64_t> freeBytes() { return current().freeBytes; }

} // namespace karsel::fault
