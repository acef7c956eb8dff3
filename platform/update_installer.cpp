/*
 * Turns an install plan into tab-separated text and back, waits for a process to end, and carries
 * the plan out. installUpdate works in phases: it verifies the staged files, copies those to
 * install into the program folder under temporary names, swaps them in by renaming while the old
 * files are kept aside, and last deletes the old ones. A failure while copying or swapping goes to
 * rollBack, which undoes the recorded steps. Messages pass through Log into the outcome and, when
 * a path is given, into a log file.
 */
#include "platform/update_installer.h"

#include "platform/signature.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora::platform {

namespace {

// Serves as the format check too: readPlanText refuses a text whose first line is not exactly
// this.
const char *const PlanHeader = "kelvora-update-plan\t1";

bool plainField(const std::string &text)
{
    return text.find_first_of("\t\r\n") == std::string::npos;
}

// An empty field in the middle is kept, but one at the end is lost: "program" followed by a tab
// and nothing else gives one field, so readPlanText refuses that line by its field count.
std::vector<std::string> split(const std::string &line)
{
    std::vector<std::string> fields;
    std::stringstream s(line);
    std::string field;
    while (std::getline(s, field, '\t'))
        fields.push_back(field);
    return fields;
}

// The list's local date and time as a file time; -1 when they do not read.
time_t fileTime(const std::string &date, const std::string &time)
{
    int y, mo, d, h, mi, s;
    char tail;
    // The extra character catches leftovers: "2024031x" reads as 2024, 3, 1 and then "x", four
    // items instead of three, and is refused.
    if (date.size() != 8 || std::sscanf(date.c_str(), "%4d%2d%2d%c", &y, &mo, &d, &tail) != 3)
        return -1;
    if (time.size() != 8 || std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &h, &mi, &s, &tail) != 3)
        return -1;
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // Lets mktime work out whether summer time applied on that date.
    t.tm_isdst = -1;
    const time_t result = std::mktime(&t);
    // mktime carries values out of range over instead of failing: 31 February 2024 becomes 2
    // March, so a changed day or month shows a date that does not exist. Too many minutes or
    // seconds may leave the day as it was, so the time parts are compared with their own limits.
    if (result == -1 || t.tm_mday != d || t.tm_mon != mo - 1 || h > 23 || mi > 59 || s > 59)
        return -1;
    return result;
}

std::string errorText()
{
    return std::strerror(errno);
}

// Copies source to a new file target (which must not exist), mode 0755, with the given
// modification time, flushed to disk.
bool copyNew(const std::string &source, const std::string &target, time_t modified, std::string &why)
{
    // O_NOFOLLOW makes the open fail when the source's last path part is a symbolic link.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        why = source + ": " + errorText();
        return false;
    }
    // O_EXCL refuses a target that is already there. The file stays private to its owner until the
    // content is complete and fchmod gives it 0755.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        // The error text is taken before close, which may change errno.
        why = target + ": " + errorText();
        ::close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 || ::write(out, buffer, static_cast<size_t>(n)) != n) {
            ok = false;
            break;
        }
    }
    const timespec times[2] = {{modified, 0}, {modified, 0}};
    // The times are set after the last write, since a write would move the modification time
    // again; fsync comes last so that it covers content, mode and times.
    ok = ok && ::fchmod(out, 0755) == 0 && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    if (!ok)
        why = target + ": " + errorText();
    ::close(in);
    ::close(out);
    // A failed copy removes its own partial file; installUpdate relies on this, because it records
    // a step only after the copy has succeeded.
    if (!ok)
        ::unlink(target.c_str());
    return ok;
}

// Holds a reference to the outcome, which must outlive it. The file is opened and closed for each
// line, so the lines written so far do not wait in a buffer if the run breaks off.
class Log
{
public:
    Log(InstallOutcome &outcome, const std::string &path) : m_outcome(outcome), m_path(path) {}
    void operator()(const std::string &line)
    {
        m_outcome.log.push_back(line);
        if (m_path.empty())
            return;
        std::ofstream out(m_path, std::ios::app);
        const time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &t);
        out << stamp << " " << line << "\n";
    }

private:
    InstallOutcome &m_outcome;
    std::string m_path;
};

} // namespace

bool safeFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name == "." || name == ".." || name[0] == '-')
        return false;
    for (const char c : name) {
        // Where char is signed, bytes from 128 up are negative and would count as control
        // characters; the cast lets UTF-8 names through.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == '/' || c == '\\' || c == '"' || c == '\'' || c == '`')
            return false;
    }
    return true;
}

// Gives "" for a name that safeFileName refuses as well, so one bad file voids the whole plan.
std::string planText(const InstallPlan &plan)
{
    if (!plainField(plan.programFolder) || !plainField(plan.stagingFolder))
        return "";
    std::string text = std::string(PlanHeader) + "\nprogram\t" + plan.programFolder + "\nstaging\t"
                       + plan.stagingFolder + "\n";
    for (const PlannedFile &f : plan.files) {
        if (!safeFileName(f.name) || !plainField(f.sha256) || !plainField(f.date) || !plainField(f.time))
            return "";
        text += "file\t" + f.name + "\t" + std::to_string(f.size) + "\t" + f.sha256 + "\t" + f.date + "\t" + f.time
                + "\t" + (f.install ? "1" : "0") + "\n";
    }
    return text;
}

// Strict reader: one line of an unknown kind or a wrong field count refuses the whole text. Names,
// digests and dates are taken as they stand; installUpdate judges them.
std::optional<InstallPlan> readPlanText(const std::string &text)
{
    std::stringstream s(text);
    std::string line;
    if (!std::getline(s, line) || line != PlanHeader)
        return std::nullopt;
    InstallPlan plan;
    while (std::getline(s, line)) {
        const std::vector<std::string> f = split(line);
        if (f.size() == 2 && f[0] == "program") {
            plan.programFolder = f[1];
        } else if (f.size() == 2 && f[0] == "staging") {
            plan.stagingFolder = f[1];
        } else if (f.size() == 7 && f[0] == "file" && !f[2].empty()
                   && f[2].find_first_not_of("0123456789") == std::string::npos && f[2].size() < 19
                   && (f[6] == "0" || f[6] == "1")) {
            // At most 18 digits get here, and 999999999999999999 is below 2^64, so stoull cannot
            // overflow.
            plan.files.push_back({f[1], std::stoull(f[2]), f[3], f[4], f[5], f[6] == "1"});
        } else {
            return std::nullopt;
        }
    }
    if (plan.programFolder.empty() || plan.stagingFolder.empty())
        return std::nullopt;
    return plan;
}

bool waitForProcessEnd(long pid, long timeoutMs)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled. With timeoutMs
    // 100 the process is looked at after 0, 50 and 100 ms, then the wait gives up. A pid of 0 or
    // less ends the loop at once, since kill would take it as a process group.
    for (long waited = 0; pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0; waited += 50) {
        if (waited >= timeoutMs)
            return false;
        ::usleep(50000);
    }
    return true;
}

InstallOutcome installUpdate(const InstallPlan &plan, const std::string &logPath)
{
    InstallOutcome outcome;
    Log log(outcome, logPath);
    log("Instalacija nadogradnje u " + plan.programFolder);

    // Every check comes before the first change.
    std::vector<time_t> times;
    for (const PlannedFile &f : plan.files) {
        const std::string staged = plan.stagingFolder + "/" + f.name;
        struct stat st{};
        std::string why;
        const time_t t = fileTime(f.date, f.time);
        if (!safeFileName(f.name))
            why = "naziv nije dozvoljen";
        else if (t == -1)
            why = "datum ili vreme nisu ispravni (" + f.date + " " + f.time + ")";
        else if (::lstat(staged.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            why = "fajl nije preuzet";
        else if (static_cast<unsigned long long>(st.st_size) != f.size)
            why = "veličina se ne slaže";
        else if (sha256File(staged).value_or("") != f.sha256)
            why = "SHA-256 se ne slaže";
        if (!why.empty()) {
            log(f.name + ": " + why + "; ništa nije instalirano.");
            return outcome;
        }
        // Kept for files that are not installed too, so that times[i] belongs to plan.files[i] in
        // the copy loop.
        times.push_back(t);
    }

    // The state rollBack works from: hadOld means the former target now lies under old, replaced
    // means fresh has become target.
    struct Step
    {
        std::string target, fresh, old;
        bool hadOld = false;
        bool replaced = false;
    };
    std::vector<Step> steps;
    auto rollBack = [&](const std::string &why) {
        log(why);
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            // A replaced file is overwritten by its old one, or removed when there was none
            // before. A step not yet replaced gets its old file back if it was set aside, and its
            // unused copy is deleted.
            if (it->replaced) {
                if (it->hadOld)
                    ::rename(it->old.c_str(), it->target.c_str());
                else
                    ::unlink(it->target.c_str());
            } else {
                if (it->hadOld)
                    ::rename(it->old.c_str(), it->target.c_str());
                ::unlink(it->fresh.c_str());
            }
        }
        log("Vraćeni su stari fajlovi; ništa nije instalirano.");
        return outcome;
    };

    for (size_t i = 0; i < plan.files.size(); ++i) {
        const PlannedFile &f = plan.files[i];
        if (!f.install) {
            log(f.name + ": nije program ni njegova biblioteka; nije instaliran.");
            continue;
        }
        Step step;
        step.target = plan.programFolder + "/" + f.name;
        // The temporary names sit beside the target, so each swap is a rename within one folder:
        // "app" gets ".app.kvnew" and ".app.kvold". A copy left by a broken-off run is removed
        // first, because copyNew needs a free name.
        step.fresh = plan.programFolder + "/." + f.name + ".kvnew";
        step.old = plan.programFolder + "/." + f.name + ".kvold";
        ::unlink(step.fresh.c_str());
        std::string why;
        if (!copyNew(plan.stagingFolder + "/" + f.name, step.fresh, times[i], why))
            return rollBack(f.name + ": " + why);
        steps.push_back(step);
    }
    // The swaps start only when all copies are complete, so a full disk shows up while the old
    // files are still in place.
    for (Step &step : steps) {
        struct stat st{};
        if (::lstat(step.target.c_str(), &st) == 0) {
            if (!S_ISREG(st.st_mode) || ::rename(step.target.c_str(), step.old.c_str()) != 0)
                return rollBack(step.target + ": stari fajl se ne može skloniti (" + errorText() + ")");
            step.hadOld = true;
        }
        if (::rename(step.fresh.c_str(), step.target.c_str()) != 0)
            return rollBack(step.target + ": " + errorText());
        step.replaced = true;
        log(step.target + ": zamenjen");
    }
    // The old files are what rollBack needs, so they go only after the last swap has succeeded.
    for (const Step &step : steps) {
        if (step.hadOld)
            ::unlink(step.old.c_str());
    }
    outcome.installed = true;
    log("Nadogradnja je instalirana.");
    return outcome;
}

} // namespace kelvora::platform
