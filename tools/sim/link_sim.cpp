// link_sim: the Link device's own program, simulated on an exchange folder. It
// takes every command file written into the folder, checks it strictly and
// answers in the folder's "Odgovor" (see link_folder_peer.h).
//
//   link_sim --folder DIR [--log FILE] [--reply KIND=MODE[,MODE...]]...
//            [--refusal TEXT] [--late-ms N] [--split-ms N] [--open AMOUNT]
//
// KIND is a command's three letters, "N" (a text) or "F" (a receipt); MODE is
// success, refusal, none (the file is left alone), late (answered N ms later,
// 40000 by default: after the driver's wait), paper (out of paper: refused with
// the device's paper message, nothing printed), paper-halfway (a receipt left
// open on the device by paper out, until "FTP" pays it), split (carried out, the reply
// written in two steps, its first half at once, the rest --split-ms later, 500 by
// default), late-refusal (refused, nothing printed, answered as late), stop (the
// program stops before this file: nothing more is taken or answered), or one reading
// of a file taken without an answer: taken (carried out, never answered), dropped
// (thrown away) or damaged (carried out, answered without the reply's fields). Each file taken is logged as
// "RX <name> <content>", each file refused as "BAD <name> <why>", and the device's
// own record of each receipt it printed as "RECEIPT <total> D <card> C <cheque>
// P <cash>" (hundredths).

#include "link_folder_peer.h"

#include <algorithm>
#include <cstdlib>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using kelvora::sim::LinkFolderPeer;

std::atomic<bool> stopRequested{false};

void requestStop(int)
{
    stopRequested = true;
}

int usage()
{
    std::fprintf(stderr, "usage: link_sim --folder DIR [--log FILE] [--reply KIND=MODE[,MODE...]]... "
                         "[--refusal TEXT] [--late-ms N] [--split-ms N] [--open AMOUNT]\n");
    return 2;
}

bool parseReplies(const std::string &arg, std::string &kind, std::vector<LinkFolderPeer::Reply> &replies)
{
    const size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0)
        return false;
    kind = arg.substr(0, eq);
    std::string rest = arg.substr(eq + 1) + ",";
    for (size_t at = 0, comma; (comma = rest.find(',', at)) != std::string::npos; at = comma + 1) {
        const std::string mode = rest.substr(at, comma - at);
        if (mode == "success")
            replies.push_back(LinkFolderPeer::Reply::Success);
        else if (mode == "refusal")
            replies.push_back(LinkFolderPeer::Reply::Refusal);
        else if (mode == "none")
            replies.push_back(LinkFolderPeer::Reply::None);
        else if (mode == "late")
            replies.push_back(LinkFolderPeer::Reply::Late);
        else if (mode == "taken")
            replies.push_back(LinkFolderPeer::Reply::Taken);
        else if (mode == "dropped")
            replies.push_back(LinkFolderPeer::Reply::Dropped);
        else if (mode == "damaged")
            replies.push_back(LinkFolderPeer::Reply::Damaged);
        else if (mode == "paper")
            replies.push_back(LinkFolderPeer::Reply::Paper);
        else if (mode == "paper-halfway")
            replies.push_back(LinkFolderPeer::Reply::PaperHalfway);
        else if (mode == "split")
            replies.push_back(LinkFolderPeer::Reply::Split);
        else if (mode == "late-refusal")
            replies.push_back(LinkFolderPeer::Reply::LateRefusal);
        else if (mode == "stop")
            replies.push_back(LinkFolderPeer::Reply::Stop);
        else
            return false;
    }
    return !replies.empty();
}

} // namespace

int main(int argc, char **argv)
{
    std::string folder;
    std::string logPath;
    std::string refusal;
    std::string open;
    long lateMs = 40000;
    long splitMs = 500;
    std::vector<std::pair<std::string, std::vector<LinkFolderPeer::Reply>>> scripts;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const std::string value = argv[++i];
        if (arg == "--folder") {
            folder = value;
        } else if (arg == "--log") {
            logPath = value;
        } else if (arg == "--refusal") {
            refusal = value;
        } else if (arg == "--open") {
            open = value;
        } else if (arg == "--late-ms") {
            lateMs = std::strtol(value.c_str(), nullptr, 10);
        } else if (arg == "--split-ms") {
            splitMs = std::strtol(value.c_str(), nullptr, 10);
        } else if (arg == "--reply") {
            std::string kind;
            std::vector<LinkFolderPeer::Reply> replies;
            if (!parseReplies(value, kind, replies))
                return usage();
            scripts.emplace_back(kind, replies);
        } else {
            return usage();
        }
    }
    if (folder.empty())
        return usage();

    LinkFolderPeer peer(folder);
    // Rounds are 20 ms apart.
    peer.setSplitRounds(static_cast<int>(std::max(1L, splitMs / 20)));
    for (const auto &[kind, replies] : scripts)
        peer.script(kind, replies);
    if (!refusal.empty())
        peer.setRefusal(refusal);
    if (!open.empty())
        peer.setOpenReceipt(true, open);
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);

    std::ofstream log;
    if (!logPath.empty())
        log.open(logPath, std::ios::app | std::ios::binary);
    size_t logged = 0;
    size_t loggedBad = 0;
    size_t loggedReceipts = 0;
    auto lateSince = std::chrono::steady_clock::now();
    while (!stopRequested) {
        peer.pump();
        const std::vector<std::string> received = peer.received();
        const std::vector<std::string> bad = peer.bad();
        if (received.size() > logged)
            lateSince = std::chrono::steady_clock::now();
        for (; logged < received.size(); ++logged)
            log << "RX " << received[logged] << "\n";
        for (; loggedBad < bad.size(); ++loggedBad)
            log << "BAD " << bad[loggedBad] << "\n";
        const std::vector<LinkFolderPeer::Receipt> receipts = peer.receipts();
        for (; loggedReceipts < receipts.size(); ++loggedReceipts) {
            const LinkFolderPeer::Receipt &r = receipts[loggedReceipts];
            log << "RECEIPT " << r.total << " D " << r.card << " C " << r.cheque << " P " << r.cash << "\n";
        }
        log.flush();
        if (std::chrono::steady_clock::now() - lateSince >= std::chrono::milliseconds(lateMs))
            peer.deliverLate();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}
