// Stands in for the maker's update server, for demos by hand: serves the signed file
// list and the files of one product and version from a folder, over HTTPS with a
// certificate authority of its own (or plain HTTP), until it is interrupted.
//
//   update_server --dir FOLDER --key PRIVATE.pem [--product PosKelvora] [--version 2.0]
//                 [--port N] [--tls-dir FOLDER | --plain]
//
// A missing key file is made (mode 0600) with its public half beside it (PRIVATE.pem.pub,
// the key the program must trust). With TLS the CA certificate is written to
// <tls-dir>/ca.pem for the program's "update_ca" setting. Each file's date and time in the
// list are its last-write time. The base address is printed on stdout.

#include "httpsim/http_sim.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void requestStop(int)
{
    stopRequested = 1;
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeFile(const std::filesystem::path &path, const std::string &text, mode_t mode)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    return out && ::chmod(path.c_str(), mode) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir, keyFile, product = "PosKelvora", version = "2.0", tlsDir = ".";
    int port = 0;
    bool plain = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--dir") dir = next();
        else if (a == "--key") keyFile = next();
        else if (a == "--product") product = next();
        else if (a == "--version") version = next();
        else if (a == "--port") port = std::atoi(next().c_str());
        else if (a == "--tls-dir") tlsDir = next();
        else if (a == "--plain") plain = true;
        else {
            std::cerr << "unknown argument " << a << "\n";
            return 2;
        }
    }
    if (dir.empty() || keyFile.empty()) {
        std::cerr << "usage: update_server --dir FOLDER --key PRIVATE.pem [--product P] [--version V]"
                     " [--port N] [--tls-dir FOLDER | --plain]\n";
        return 2;
    }
    if (!std::filesystem::exists(keyFile)) {
        const kelvora::sim::SigningKey key = kelvora::sim::makeSigningKey();
        if (!writeFile(keyFile, key.privatePem, 0600) || !writeFile(keyFile + ".pub", key.publicPem, 0644)) {
            std::cerr << "cannot write " << keyFile << "\n";
            return 1;
        }
    }
    std::vector<kelvora::sim::SiteFile> files;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (!entry.is_regular_file())
            continue;
        struct stat st{};
        ::stat(entry.path().c_str(), &st);
        std::tm local{};
        localtime_r(&st.st_mtime, &local);
        char date[16], time[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        files.push_back({entry.path().filename().string(), readFile(entry.path()), date, time});
    }
    std::optional<kelvora::sim::TlsIdentity> identity;
    if (!plain) {
        const kelvora::sim::TestPki pki = kelvora::sim::makeTestPki();
        if (!writeFile(std::filesystem::path(tlsDir) / "ca.pem", pki.caCertPem, 0644)) {
            std::cerr << "cannot write the CA certificate in " << tlsDir << "\n";
            return 1;
        }
        identity = pki.server;
    }
    kelvora::sim::HttpSim server(identity, port);
    if (!server.listening()) {
        std::cerr << "cannot listen\n";
        return 1;
    }
    kelvora::sim::publishUpdate(server, product, version, files, readFile(keyFile));
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    std::cout << server.baseUrl() << std::endl;
    while (!stopRequested)
        ::pause();
    server.stop();
    return 0;
}
