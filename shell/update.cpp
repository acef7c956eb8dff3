/*
 * Looks for a newer program on the update server, downloads it and prepares its installation.
 * UPDATE reads the settings, empties the staging folder, fetches the list and opens a TUpdate on
 * the files that are newer than the local ones. In the dialog, Preuzmi has to succeed for every
 * file before Instaliraj can be used; Instaliraj writes the plan, sets the staged flag and ends
 * the main window. The list is parsed only after its signature verifies, and each file is then
 * held against the size and digest from that list. startUpdateInstaller is a separate step that
 * needs the written plan.
 */
#include "shell/update.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/file_utils.h"
#include "core/http.h"
#include "core/number_utils.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "platform/signature.h"
#include "platform/update_installer.h"
#include "settings/connection_settings.h"
#include "shell/session.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvora {

using dravlink::Value;

namespace {

// Kept in lower case because signatureOf lowers the received name before comparing. The colon
// belongs to it, so a longer header name with the same start does not match.
const char *const SignatureHeader = "x-kelvora-signature:";

// QPointer turns null by itself when the dialog is deleted, so openUpdateDialog never returns a
// dangling pointer after a close.
QPointer<TUpdate> &lastDialog()
{
    static QPointer<TUpdate> dialog;
    return dialog;
}

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    // Blank text has to leave here, since substr would throw on npos. Otherwise "  a b " gives
    // first 2, last 4 and length 3, which is "a b". Counting "\r" as blank lets files with CRLF
    // line ends read the same.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool isHttps(const std::string &server)
{
    return server.compare(0, 8, "https://") == 0;
}

std::string identElement(size_t i)
{
    return SysApp()->get("Ident").at(i).toText();
}

// The signature from the reply's header lines; "" when there is none.
std::string signatureOf(const Value &headers)
{
    // The first matching line wins. A line with nothing after the colon is passed over by the size
    // test.
    for (size_t i = 0; i < headers.size(); ++i) {
        const std::string line = headers.at(i).toText();
        if (line.size() > std::strlen(SignatureHeader)
            && dravlink::toLower(line.substr(0, std::strlen(SignatureHeader))) == SignatureHeader)
            return trim(line.substr(std::strlen(SignatureHeader)));
    }
    return "";
}

// The options hold the pointers themselves, so status and headers must outlive the request that
// fills them.
LoadOptions requestOptions(const UpdateSettings &settings, long *status, Value *headers = nullptr)
{
    LoadOptions o;
    o.caFile = settings.caFile;
    o.status = status;
    o.replyHeaders = headers;
    return o;
}

// Whole bytes of a listed size; no value for a size that is no whole number of bytes.
std::optional<unsigned long long> wholeSize(const dravlink::Decimal &size)
{
    // A size with a fraction, such as 12.5, differs from its whole-number conversion and is
    // refused, as is a negative one. Zero is a valid size.
    if (size < dravlink::Decimal(0) || size != dravlink::Decimal(size.toInt64()))
        return std::nullopt;
    return static_cast<unsigned long long>(size.toInt64());
}

// Why a downloaded body cannot be kept; "" when it matches its entry.
std::string downloadFailure(const Value &body, long status, bool tooLarge, std::optional<unsigned long long> size,
                            const std::string &sha256)
{
    // Status 0 passes, as it is the value the caller starts with when no reply has set it. The nil
    // test below uses it to tell a file that was not fetched from a transfer that broke off after
    // a status had arrived.
    if (status != 0 && status != 200)
        return "HTTP " + std::to_string(status);
    if (tooLarge)
        return cp852("veći od veličine iz liste");
    if (body.isNil())
        return status ? "prenos prekinut" : "nije preuzet";
    // An empty body is a failure of its own only when the list promises bytes. A listed size of 0
    // goes on to the size and digest tests like any other.
    if (body.toText().empty() && size && *size > 0)
        return "server je poslao prazan odgovor";
    // The size has a value here: Preuzmi passes a nil body when there is none, and that has
    // already returned above.
    if (body.toText().size() != *size)
        return cp852("veličina se ne slaže");
    if (platform::sha256Hex(body.toText()) != sha256)
        return cp852("SHA-256 se ne slaže");
    return "";
}

bool writePrivateFile(const std::string &path, const std::string &bytes)
{
    // The bytes go to a neighbouring ".part" file that is renamed at the end, so the final name
    // never shows a half-written file.
    const std::string temporary = path + ".part";
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink, and it
    // does not follow a link there. Mode 0600 keeps the file to its owner from the start.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t done = 0;
    // write may take fewer bytes than it is given. If it takes 4 of 10, the next round offers the
    // remaining 6 from offset 4. An error leaves done short, which the test below turns into a
    // failure.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename, so the final name is not given to contents
    // that are still only in memory.
    const bool ok = done == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string updateSettingsFile()
{
    const std::string connection = connectionSettingsFile();
    if (connection.empty())
        return "";
    // Only the file name is swapped: a connection file /a/b.conf gives /a/update.conf.
    return (std::filesystem::path(connection).parent_path() / "update.conf").string();
}

UpdateSettings updateSettings()
{
    UpdateSettings s;
    const std::string file = updateSettingsFile();
    std::ifstream in(file);
    std::string line;
    // With no file name, or a file that cannot be opened, the loop never runs. The server then
    // stays empty, and UPDATE takes that as no update wanted.
    while (!file.empty() && std::getline(in, line)) {
        line = trim(line);
        // The split is at the first "=", so a value may contain more of them. A "#" starts a
        // comment only at the beginning of a line; after a value it is part of the value. When a
        // name is repeated, its last line wins.
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos)
            continue;
        const std::string name = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        if (name == "server")
            s.server = value;
        else if (name == "public_key")
            s.publicKeyFile = value;
        else if (name == "ca_file")
            s.caFile = value;
    }
    // The request paths are appended directly to the server, so the slash must be there. An empty
    // server stays empty, because UPDATE tests for that.
    if (!s.server.empty() && s.server.back() != '/')
        s.server += '/';
    if (s.publicKeyFile.empty())
        s.publicKeyFile = programFolder() + "/update-key.pem";
    return s;
}

std::string updateStagingFolder()
{
    return programFolder() + "/Update";
}

std::string updatePlanFile()
{
    return updateStagingFolder() + "/Update.plan";
}

bool preparePrivateFolder(const std::string &path)
{
    // A folder that already exists is no error here; the checks below decide whether it is
    // acceptable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st{};
    // lstat looks at the link itself and not its target, so a link to a folder fails S_ISDIR.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // With mode 0755 the mask leaves 055, so the folder is reduced to 0700. With 0700 it leaves 0
    // and nothing is changed.
    return (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0700) == 0;
}

UpdateListReply fetchUpdateList(const UpdateSettings &settings, const std::string &product, const std::string &version)
{
    UpdateListReply r;
    // HTTPS only: a list that could be changed on the way is never asked for.
    if (!isHttps(settings.server))
        return r;
    // The same string goes into the request and into the signed message, so both must keep exactly
    // this form, backslash included.
    const std::string dir = product + "\\" + version;
    Value headers;
    // The request writes straight into r.status, so every later return carries the HTTP status
    // with it.
    LoadOptions o = requestOptions(settings, &r.status, &headers);
    // The check blocks the program while it waits: a server that does not answer soon
    // is taken as away. A list is small.
    platform::HttpLimits limits = platform::defaultHttpLimits();
    // min can only tighten the defaults: a default of 3000 ms stays, while one of 30000 ms becomes
    // 5000.
    limits.connectTimeoutMs = std::min(limits.connectTimeoutMs, 5000L);
    limits.stallTimeoutMs = std::min(limits.stallTimeoutMs, 10000L);
    limits.totalTimeoutMs = std::min(limits.totalTimeoutMs, 20000L);
    limits.maxBodyBytes = std::min<std::size_t>(limits.maxBodyBytes, 1024 * 1024);
    o.limits = limits;
    const Value reply = LOADFROMURL(settings.server + "UpdateFileList.php?dir=" + dir, o);
    // This comes before the status test, so an error status without a body is reported as NoReply
    // and not as HttpError.
    if (reply.isNil() || reply.toText().empty())
        return r;
    if (r.status != 200) {
        r.outcome = UpdateListReply::Outcome::HttpError;
        return r;
    }
    const std::optional<std::string> signature = platform::base64Decode(signatureOf(headers));
    // The signature is checked over the reply exactly as received. parseUpdateList removes line
    // breaks only later and on its own copy, and it never sees text that failed this check.
    if (!signature
        || !platform::ed25519Verify(FILELOAD(settings.publicKeyFile),
                                    platform::updateListMessage(dir, reply.toText()), *signature)) {
        r.outcome = UpdateListReply::Outcome::BadSignature;
        return r;
    }
    std::optional<std::vector<UpdateEntry>> entries = parseUpdateList(reply.toText());
    if (!entries) {
        r.outcome = UpdateListReply::Outcome::BadList;
        return r;
    }
    r.outcome = UpdateListReply::Outcome::Ok;
    r.entries = std::move(*entries);
    return r;
}

void UPDATE(const std::string &mode, QWidget *owner)
{
    const bool info = mode == "INFO";
    const UpdateSettings settings = updateSettings();
    if (settings.server.empty())
        return;
    if (!isHttps(settings.server)) {
        // Left unsaid, a plain address would look like a server with nothing new; on a
        // till nobody reads the standard error, so the box comes in every mode (the
        // program runs the check once, at its start).
        const std::string text = cp852("Nadogradnja se ne proverava: server u update.conf mora biti zadat sa "
                                       "https:// (prihvata se samo HTTPS), a zadat je ")
                                 + settings.server;
        std::fprintf(stderr, "kelvora: %s\n", cp852ToUtf8(text).c_str());
        gui::prompt().message(owner, "Paznja", text);
        return;
    }

    // Every check starts from an empty staging folder.
    const std::string staging = updateStagingFolder();
    // Files and links go, among them a plan left from an earlier run; subfolders stay. If the
    // folder is refused, the check still goes on, but Preuzmi tests the folder again and then
    // downloads nothing.
    if (preparePrivateFolder(staging)) {
        std::error_code ec;
        for (const auto &entry : std::filesystem::directory_iterator(staging, ec)) {
            if (entry.is_regular_file(ec) || entry.is_symlink(ec))
                FILEDELETE(entry.path().string());
        }
    }

    const std::string product = identElement(1);
    const std::string version = identElement(2);
    const UpdateListReply list = fetchUpdateList(settings, product, version);
    switch (list.outcome) {
    // No reply stays unmentioned even in "INFO" mode, so a till without a connection starts
    // without a message.
    case UpdateListReply::Outcome::NoReply:
        return;
    case UpdateListReply::Outcome::HttpError:
        if (info)
            gui::prompt().message(owner, "Paznja",
                                  "Lista nadogradnji nije dostupna (HTTP " + std::to_string(list.status) + ").");
        return;
    case UpdateListReply::Outcome::BadSignature:
    case UpdateListReply::Outcome::BadList:
        if (info)
            gui::prompt().message(owner, "Paznja", cp852("Lista nadogradnji nije ispravna i odbačena je."));
        return;
    case UpdateListReply::Outcome::Ok:
        break;
    }

    const std::vector<UpdateEntry> fresh = chooseNewFiles(list.entries, programFiles(programFolder()));
    if (fresh.empty()) {
        if (info)
            gui::prompt().message(owner, "Paznja", "Nema novih nadogradnji za vasu verziju programa.");
        return;
    }
    // "Da" is the second button, hence 2. Any other result ends the check without opening the
    // dialog.
    if (gui::ALERTBOX(owner, "Paznja",
                      "Novi update programa je dostupan.;Zelite li da nadogradite program novom verzijom ?",
                      {"Ne", "Da"}, 12)
        != 2)
        return;

    // The dialog is shown without blocking and outlives this call, so it deletes itself on close.
    // It gets its own copies of the list and settings, and they must be set before the user can
    // press "Preuzmi".
    auto *dialog = new TUpdate(owner);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->Lista = fresh;
    dialog->settings = settings;
    dialog->product = product;
    dialog->version = version;
    dialog->Create();
    dialog->centerOver(owner);
    // Above a main window that runs modally, the dialog must count as its child to take input.
    if (owner && owner->window()->windowHandle()) {
        // winId() forces the native window into being; before that, windowHandle() may be null.
        dialog->winId();
        dialog->windowHandle()->setTransientParent(owner->window()->windowHandle());
    }
    dialog->show();
    lastDialog() = dialog;
}

TUpdate *openUpdateDialog()
{
    return lastDialog().data();
}

TUpdate::TUpdate(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner), m_pos(pos), m_size(size)
{
    setWindowTitle(QStringLiteral("Azuriranje programa"));
    setFont(gui::fontFromName("8.Arial"));

    PBar = new gui::TProgBar(this, {4, 68}, {400, 28});
    Inf = new gui::Label(this, {4, 48}, {400, 20}, "");
    Inf->setAutoFillBackground(true);
    gui::setBackgroundColor(Inf, gui::color::White);
    Inf->setFont(gui::fontFromName("8.MS Sans Serif"));
    Inf->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto button = [this](QPoint p, const char *caption) {
        auto *b = new gui::PushButton(this, p, {100, 24}, caption);
        b->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
        b->setFocusPolicy(Qt::StrongFocus);
        gui::setBackgroundColor(b, gui::color::ButtonFace);
        gui::setForegroundColor(b, gui::color::ButtonText);
        return b;
    };
    BtnPreuzmi = button({148, 12}, "Preuzmi");
    BtnPreuzmi->Activate = [this](gui::PushButton &) { Preuzmi(); };
    BtnInstal = button({304, 12}, "Instaliraj");
    BtnInstal->Activate = [this](gui::PushButton &) { Instaliraj(); };
}

void TUpdate::Create()
{
    gui::setBottomLeftGeometry(this, m_pos, m_size);
    gui::TDialog::Create();
    // Only Preuzmi turns this button on, after a run without failures.
    BtnInstal->setEnabled(false);
}

std::string TUpdate::downloadUrl(const UpdateEntry &entry) const
{
    // The server already ends in "/" through updateSettings. Product P, version 1.5 and file app
    // give the path Update/P/1.5/app.
    return settings.server + "DownLoad.php?file=Update/" + product + "/" + version + "/" + entry.name;
}

void TUpdate::Preuzmi()
{
    // Nothing in the dialog enables the button again, so each dialog makes one download run.
    BtnPreuzmi->setEnabled(false);
    PBar->SetMin(0);
    PBar->SetMax(static_cast<int>(Lista.size()));
    PBar->SetData(0);
    const std::string staging = updateStagingFolder();
    const bool folderReady = preparePrivateFolder(staging);
    std::vector<std::string> failures;
    for (size_t i = 0; i < Lista.size(); ++i) {
        const UpdateEntry &entry = Lista[i];
        // The bar counts the file being fetched, not the finished ones: with three files it stands
        // at 3 while the last one loads.
        PBar->SetData(static_cast<int>(i + 1));
        Inf->SetCaption("Fajl:" + entry.name + " Velicina:" + NTRIM(entry.size));
        // The downloads block the event loop, so the caption and bar are given a chance to repaint
        // here. User input is held back, otherwise a click could close the dialog in the middle of
        // the loop.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

        const std::optional<unsigned long long> size = wholeSize(entry.size);
        long status = 0;
        bool tooLarge = false;
        LoadOptions o = requestOptions(settings, &status);
        o.tooLarge = &tooLarge;
        // The signed list gives each file's size: one byte above it is enough to know
        // that the file is wrong, and a program of any size can be delivered.
        platform::HttpLimits limits = platform::defaultHttpLimits();
        if (size)
            limits.maxBodyBytes = static_cast<std::size_t>(*size) + 1;
        o.limits = limits;
        // If any of the conditions fails, the request is not made. The nil body with status 0 then
        // becomes the reason "nije preuzet".
        const Value body = size && folderReady && isHttps(settings.server)
                               ? LOADFROMURL(downloadUrl(entry), o)
                               : Value();
        std::string why = downloadFailure(body, status, tooLarge, size, entry.sha256);
        // The body stays in memory until it has passed its checks, so a wrong one never reaches
        // the staging folder. A failure does not stop the loop, and the closing message can name
        // every file that failed.
        if (why.empty() && !writePrivateFile(staging + "/" + entry.name, body.toText()))
            why = cp852("ne može se upisati");
        if (!why.empty())
            failures.push_back(entry.name + ": " + why);
    }
    if (failures.empty()) {
        BtnInstal->setEnabled(true);
        std::string others;
        for (const UpdateEntry &entry : Lista) {
            // Such files stay in the staging folder and in the plan, where Instaliraj marks them
            // as not installable.
            if (!isInstallableName(entry.name))
                others += "\n" + entry.name;
        }
        if (!others.empty())
            gui::prompt().message(this, "Paznja",
                                  cp852("Preuzeto, ali se ne instalira (nije program ni njegova biblioteka):")
                                      + others);
        return;
    }
    std::string text = "Nadogradnja nije preuzeta:";
    for (const std::string &f : failures)
        text += "\n" + f;
    gui::prompt().message(this, "Paznja", text);
}

void TUpdate::Instaliraj()
{
    platform::InstallPlan plan;
    plan.programFolder = programFolder();
    plan.stagingFolder = updateStagingFolder();
    for (const UpdateEntry &e : Lista) {
        // The 0 is only a fallback: a file without a whole size fails in Preuzmi, and this button
        // then stays disabled.
        plan.files.push_back({e.name, wholeSize(e.size).value_or(0), e.sha256,
                              e.date.isEmpty() ? std::string() : e.date.toDtos(), e.time,
                              isInstallableName(e.name)});
    }
    const std::string text = platform::planText(plan);
    // An empty plan text counts as a failure just like a failed write. Returning before the flag
    // is set means that no update is marked as staged without its plan on disk.
    if (text.empty() || !writePrivateFile(updatePlanFile(), text)) {
        gui::prompt().message(this, "Paznja", cp852("Plan instalacije se ne može upisati."));
        return;
    }
    setUpdateStagedFlag(Value(-1));
    // The installation waits for the program's end; the main window ends the run.
    if (auto *mainWindow = dynamic_cast<gui::ModalForm *>(owner())) {
        mainWindow->setModalResult(-1);
        close();
    }
}

bool startUpdateInstaller(const std::string &planPath)
{
    std::error_code ec;
    // The link names the running executable itself, so the installer is found beside it whatever
    // the current folder is.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec)
        return false;
    const std::string installer = (self.parent_path() / "kelvora-install").string();
    // Taken before the fork, because getpid() in a child would give the child's own number and the
    // installer would wait for the wrong process.
    const std::string pid = std::to_string(::getpid());
    // Two forks: the installer is nobody's child and outlives the program.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        ::setsid();
        // The first child starts a new session, forks the installer and exits at once, so the
        // waitpid below returns quickly and leaves no zombie. If execl fails, the second child
        // falls through to _exit, which skips the exit handlers and buffered output copied from
        // the program.
        if (::fork() == 0) {
            ::execl(installer.c_str(), installer.c_str(), "--plan", planPath.c_str(), "--wait-pid", pid.c_str(),
                    static_cast<char *>(nullptr));
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return true;
}

} // namespace kelvora
