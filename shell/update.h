#pragma once

// The program update: UPDATE asks the update server which files it offers for this
// product and version, compares them with the program's own files by their stamps and,
// after the user agrees, opens TUpdate, which downloads the files into the private
// staging folder, checks each against the signed list and stages the installation. The
// installer (kelvora-install) carries it out after the program has ended.
//
// The list is signed (Ed25519, header X-Kelvora-Signature over updateListMessage) with
// the key whose public half ships with the program; it carries a SHA-256 for each file.
// Every request goes over HTTPS with the server's certificate verified.

#include "gui/modal_form.h"
#include "gui/progbar.h"
#include "gui/form_controls.h"
#include "shell/update_list.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora {

// Where the update comes from: the file update.conf beside the connection settings
// (connectionSettingsFile()), lines "name=value", "#" for comments:
//   server=https://updates.example/kelvora/   the base address (https only; "/" added)
//   public_key=/path/update-key.pem           default: update-key.pem in the program folder
//   ca_file=/path/ca.pem                      a further trusted CA; default none
struct UpdateSettings
{
    std::string server;
    std::string publicKeyFile;
    std::string caFile;
};
std::string updateSettingsFile();
UpdateSettings updateSettings();

// The staging folder, "Update" in the program folder (programFolder(): the folder of the
// program's own file, not the folder it was started from).
std::string updateStagingFolder();
// Makes the folder (mode 0700) when missing; refuses one that is a link, not a folder or
// not the user's own, and takes group and others' rights from the user's own.
bool preparePrivateFolder(const std::string &path);

// The outcome of the list request.
struct UpdateListReply
{
    enum class Outcome { NoReply, HttpError, BadSignature, BadList, Ok };
    Outcome outcome = Outcome::NoReply;
    long status = 0;
    std::vector<UpdateEntry> entries;
};
UpdateListReply fetchUpdateList(const UpdateSettings &settings, const std::string &product,
                                const std::string &version);

// The check. mode "INFO" (the default) also says when there is nothing new, and names an
// HTTP error or a list that fails its signature; any other mode stays silent then. No
// server address set: nothing happens; an address that is not https:// is named in a box
// in every mode. owner: the main window, which the update dialog
// ends when an installation is staged.
void UPDATE(const std::string &mode = "INFO", QWidget *owner = nullptr);

class TUpdate : public gui::TDialog
{
public:
    explicit TUpdate(QWidget *owner = nullptr, QPoint pos = QPoint(283, 369), QSize size = QSize(417, 135));

    // The files to download (the new-files list), set by the opener before Create.
    std::vector<UpdateEntry> Lista;
    UpdateSettings settings;
    std::string product;
    std::string version;

    gui::TProgBar *PBar;
    gui::Label *Inf;
    gui::PushButton *BtnPreuzmi;
    gui::PushButton *BtnInstal;

    void Create() override;
    // Downloads every file into the staging folder; "Instaliraj" is enabled only when all
    // of them arrived whole and match their size and SHA-256. Files that did not are
    // named in one message with the reason. Each body is capped at its listed size.
    void Preuzmi();
    // Writes the installation plan, marks the update staged and ends the main window.
    void Instaliraj();

    // The address of one file's download.
    std::string downloadUrl(const UpdateEntry &entry) const;

private:
    QPoint m_pos;
    QSize m_size;
};

// The dialog UPDATE opened last, while it is open (for tests).
TUpdate *openUpdateDialog();

// The plan file in the staging folder.
std::string updatePlanFile();

// Starts kelvora-install (beside the running program) on the plan, detached, to wait
// for this process to end; false when it cannot be started.
bool startUpdateInstaller(const std::string &planPath);

} // namespace kelvora
