#include "settings/station_till.h"

#include "core/codepage.h"
#include "core/file_utils.h"
#include "core/text_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "settings/connection_settings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace kelvora {

using dravlink::Value;

namespace {

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

TQueryPtr tillQuery(const std::string &text, const std::string &code)
{
    TQueryPtr query = TQuery::New();
    query->Query = text;
    query->SetNoIVar("KASA", code);
    return query;
}

// The shared settings of the first row, under the station's code, without a device.
const char *const NewStationRow =
    "insert into postavka (kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd, kli_obveznik,\r\n"
    "kli_tekuci, obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska, pos_sifra, master_present,\r\n"
    "master_persist, master_host, master_db, master_user, master_pass, master_verzija)\r\n"
    "select kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd, kli_obveznik,\r\n"
    "kli_tekuci, obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska, $KASA, master_present,\r\n"
    "master_persist, master_host, master_db, master_user, master_pass, master_verzija\r\n"
    "from postavka order by stamp, pos_sifra limit 1\r\n"
    "on conflict do nothing;\r\n";

std::string normalFolder(const std::string &folder)
{
    std::string path = std::filesystem::path(osPath(trimmed(folder))).lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

std::string stationSettingsFile()
{
    if (const char *file = std::getenv("KELVORA_STATION"); file && *file)
        return file;
    const std::string connection = connectionSettingsFile();
    if (connection.empty())
        return "";
    return std::filesystem::path(connection).parent_path().append("station.conf").string();
}

std::string stationTillCode()
{
    const std::string path = stationSettingsFile();
    if (path.empty())
        return "";
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t first = line.find_first_not_of(" \t\r");
        line = first == std::string::npos ? std::string() : trimmed(line.substr(first));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line = trimmed(line);
        if (line.rfind("kasa", 0) != 0)
            continue;
        const std::string rest = trimmed(line.substr(4));
        if (!rest.empty() && rest.front() == '=')
            return trimmed(rest.substr(1));
    }
    return "";
}

bool isValidTillCode(const std::string &code)
{
    if (code.empty() || code.size() > 3)
        return false;
    for (const char c : code)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

std::string stationSettingsRowQuery()
{
    const std::string code = stationTillCode();
    if (code.empty() || !isValidTillCode(code))
        return "select * from postavka;";
    return "select * from postavka where pos_sifra='" + code + "';";
}

namespace {

// "" when the station may go on, why not otherwise; no value when the database did not
// answer.
std::optional<std::string> prepareRow()
{
    const std::string code = stationTillCode();
    const Value rows = dravlink::PGGET(Value("select count(*) from postavka;"));
    // No answer at all means the connection is gone (the library has said so).
    if (rows.isNil())
        return std::nullopt;
    if (code.empty()) {
        if (rows.toInt() == 0)
            dravlink::PGEXEC(Value("insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***','***');"));
        else if (rows.toInt() > 1)
            return cp852("U bazi radi više kasa, a ovoj stanici nije zadata njena šifra kase.\nUpišite red "
                         "\"kasa=<šifra>\" u ")
                   + stationSettingsFile() + ".";
        // The one till keeps its device mirror while it runs, also once another station
        // adds its own row.
        const std::string only = trimmed(dravlink::PGGET(Value("select pos_sifra from postavka;")).toText());
        if (isValidTillCode(only))
            dravlink::PGEXEC(Value("set kelvora.kasa to '" + only + "';"));
        return "";
    }
    if (!isValidTillCode(code))
        return cp852("Šifra kase \"") + code + cp852("\" u ") + stationSettingsFile()
               + cp852(" nije ispravna: jedna do tri cifre.");
    // Checked above: the code is digits only. A "set" is set again on a new session.
    if (!dravlink::PGEXEC(Value("set kelvora.kasa to '" + code + "';")))
        return cp852("Šifra kase se ne može postaviti.");

    const auto has = [&](const char *condition) {
        return !dravlink::PGGET(Value(tillQuery(std::string("select true from postavka where ") + condition + ";", code)))
                    .toText()
                    .empty();
    };
    if (has("pos_sifra=$KASA"))
        return "";
    if (rows.toInt() == 0)
        dravlink::PGEXEC(Value(tillQuery(
            "insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***',$KASA) on conflict do nothing;",
            code)));
    else if (rows.toInt() == 1 && has("pos_sifra='***'"))
        dravlink::PGEXEC(Value(tillQuery("update postavka set pos_sifra=$KASA where pos_sifra='***';", code)));
    else
        dravlink::PGEXEC(Value(tillQuery(NewStationRow, code)));
    return "";
}

} // namespace

bool prepareStationSettingsRow(std::string &refused)
{
    const std::optional<std::string> problem = prepareRow();
    refused = problem.value_or(std::string());
    return problem && problem->empty();
}

std::string exchangeFolderOf(const std::function<Value(const char *column)> &column)
{
    // Link and Colibri name their files from the key's last characters only.
    const std::string driver = trimmed(column("pos_driver").toText());
    if (driver != "FpLink" && driver != "FpColibri")
        return "";
    return normalFolder(column("pos_file").toText());
}

std::string sharedExchangeFolderProblem(const std::function<Value(const char *column)> &column)
{
    const std::string folder = exchangeFolderOf(column);
    if (folder.empty())
        return "";
    const dravlink::TResultPtr others = dravlink::PGUSE(Value(
        tillQuery("select pos_sifra, pos_driver, pos_file from postavka where pos_sifra is distinct from $KASA\r\n"
                  "and stamp <= (select stamp from postavka where pos_sifra=$KASA)\r\n"
                  "order by pos_sifra;\r\n",
                  column("pos_sifra").toText())));
    if (!others)
        return "";
    std::string problem;
    for (others->GoTop(); problem.empty() && !others->Eof(); others->Skip()) {
        const auto other = [&](const char *name) { return others->Get(Value(name)); };
        if (exchangeFolderOf(other) == folder)
            problem = cp852("Folder razmene ") + trimmed(column("pos_file").toText()) + cp852(" već koristi kasa ")
                      + trimmed(others->Get(Value("pos_sifra")).toText()) + "."
                      + cp852("\nDve kase ne mogu da dele folder razmene: zadajte ovoj kasi folder njenog uređaja.");
    }
    dravlink::PGCLOSE(others);
    return problem;
}

} // namespace kelvora
