#include "settings/station_till.h"

#include "core/codepage.h"
#include "core/file_utils.h"
#include "core/text_utils.h"
#include "core/tquery.h"
#include "app/till_session.h"
#include "settings/settings_record.h"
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

// The folder itself, links followed, so that two names of one folder compare equal; as
// written, tidied, where it cannot be resolved.
std::string resolvedFolder(const std::string &folder)
{
    const std::filesystem::path written = std::filesystem::path(osPath(trimmed(folder))).lexically_normal();
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(written, ec);
    std::string path = (ec ? written : resolved).string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Blanks, tabs and a line end left out at both ends.
std::string trimmedField(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The line "kasa=..." of the station's file: the key in any case, blanks and tabs around
// the key and the value left out. No value when the file has no such line.
std::optional<std::string> stationTillLine()
{
    const std::string path = stationSettingsFile();
    if (path.empty())
        return std::nullopt;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string key = trimmedField(line.substr(0, equals));
        for (char &c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (key == "kasa")
            return trimmedField(line.substr(equals + 1));
    }
    return std::nullopt;
}

// Serialises the exchange folder check of stations starting at the same moment: a key
// of the tills' own key space (funkcije.kasa_zauzmi) that is no till's.
const char *const FolderCheckKey = "1263421761, 1001";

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
    const std::optional<std::string> code = stationTillLine();
    if (!code)
        return "";
    const std::string normal = normalTillCode(*code);
    return normal.empty() ? *code : normal;
}

std::string stationTillProblem()
{
    const std::optional<std::string> code = stationTillLine();
    if (!code || isValidTillCode(*code))
        return "";
    return cp852("Šifra kase \"") + *code + cp852("\" u ") + stationSettingsFile()
           + cp852(" nije ispravna: jedna do tri cifre (na primer kasa=002).");
}

std::string normalTillCode(const std::string &code)
{
    const std::string text = trimmed(code);
    if (!isValidTillCode(text))
        return "";
    return std::string(3 - text.size(), '0') + text;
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

std::string stationWorkingTill()
{
    const std::string code = stationTillCode();
    if (!code.empty())
        return isValidTillCode(code) ? code : std::string();
    return heldTill();
}

std::string stationSettingsRowQuery(const std::string &till)
{
    const std::string code = trimmed(till);
    if (code == PlaceholderCode)
        return std::string("select * from postavka where pos_sifra='") + PlaceholderCode + "';";
    if (!isValidTillCode(code))
        return "select * from postavka;";
    return "select * from postavka where pos_sifra='" + code + "';";
}

std::string stationSettingsRowQuery()
{
    return stationSettingsRowQuery(stationWorkingTill());
}

namespace {

// "" when the station may go on, why not otherwise; no value when the database did not
// answer.
std::optional<std::string> prepareRow()
{
    if (const std::string problem = stationTillProblem(); !problem.empty())
        return problem;
    const std::string code = stationTillCode();
    const Value rows = dravlink::PGGET(Value("select count(*) from postavka;"));
    // No answer at all means the connection is gone (the library has said so).
    if (rows.isNil())
        return std::nullopt;
    if (code.empty()) {
        if (rows.toInt() > 1)
            return cp852("U bazi radi više kasa, a ovoj stanici nije zadata njena šifra kase.\nUpišite red "
                         "\"kasa=<šifra>\" u ")
                   + stationSettingsFile() + ".";
        // The one till: its row's code, or the placeholder on a first start; taken before
        // the row is made, so that two first starts at once make one.
        const std::string only =
            rows.toInt() == 0 ? std::string() : trimmed(dravlink::PGGET(Value("select pos_sifra from postavka;")).toText());
        const std::string till = isValidTillCode(only) ? only : std::string(PlaceholderCode);
        if (!takeTill(till))
            return tillTakenMessage(till, stationSettingsFile());
        if (rows.toInt() == 0)
            dravlink::PGEXEC(Value("insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***','***')"
                                   " on conflict do nothing;"));
        // The one till keeps its device mirror while it runs, also once another station
        // adds its own row.
        if (isValidTillCode(only))
            dravlink::PGEXEC(Value("set kelvora.kasa to '" + only + "';"));
        return "";
    }
    if (!takeTill(code))
        return tillTakenMessage(code, stationSettingsFile());
    // Checked above: the code is digits only. A "set" is set again on a new session.
    if (!dravlink::PGEXEC(Value("set kelvora.kasa to '" + code + "';")))
        return cp852("Šifra kase se ne može postaviti.");

    const auto has = [&](const char *condition) {
        return dravlink::PGGET(Value(tillQuery(std::string("select count(*) from postavka where ") + condition + ";", code)))
                   .toInt()
               > 0;
    };
    if (has("pos_sifra=$KASA"))
        return "";
    if (rows.toInt() == 0) {
        dravlink::PGEXEC(Value(tillQuery(
            "insert into postavka (kli_sifra,obj_sifra,pos_sifra) values ('***','***',$KASA) on conflict do nothing;",
            code)));
    } else if (rows.toInt() == 1 && has("pos_sifra='***'")) {
        // Not while a station without a code of its own works on it (its editor open).
        dravlink::PGEXEC(Value(tillQuery("update postavka set pos_sifra=$KASA where pos_sifra='***'"
                                         " and funkcije.kasa_sesija('***') is null;",
                                         code)));
    }
    if (!has("pos_sifra=$KASA"))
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
    return resolvedFolder(column("pos_file").toText());
}

std::string sharedExchangeFolderProblem(const std::function<Value(const char *column)> &column)
{
    const std::string folder = exchangeFolderOf(column);
    if (folder.empty())
        return "";
    const std::string till = trimmed(column("pos_sifra").toText());
    dravlink::PGGET(Value(std::string("select pg_advisory_lock(") + FolderCheckKey + ");"));
    // The tills that took the same folder before this one, and whose settings still name it.
    TQueryPtr query = tillQuery("select r.kasa, p.pos_driver, p.pos_file from kasa_razmena r\r\n"
                                "join postavka p on p.pos_sifra=r.kasa\r\n"
                                "where r.kasa<>$KASA and r.folder=$FOLDER\r\n"
                                "and r.od < coalesce((select od from kasa_razmena where kasa=$KASA and folder=$FOLDER),\r\n"
                                "'infinity')\r\n"
                                "order by r.od, r.kasa;\r\n",
                                till);
    query->SetNoIVar("FOLDER", folder);
    const dravlink::TResultPtr others = dravlink::PGUSE(Value(query));
    std::string problem;
    if (others) {
        for (others->GoTop(); problem.empty() && !others->Eof(); others->Skip()) {
            const auto other = [&](const char *name) { return others->Get(Value(name)); };
            if (exchangeFolderOf(other) == folder)
                problem = cp852("Folder razmene ") + trimmed(column("pos_file").toText()) + cp852(" već koristi kasa ")
                          + trimmed(others->Get(Value("kasa")).toText()) + "."
                          + cp852("\nDve kase ne mogu da dele folder razmene: zadajte ovoj kasi folder njenog "
                                  "uređaja.");
        }
    }
    dravlink::PGCLOSE(others);
    if (others && problem.empty()) {
        // Written once per folder: a later start or settings save leaves the moment. Another
        // till's record of the folder, whose settings name another now, is left behind.
        TQueryPtr take = tillQuery("with left_behind as (delete from kasa_razmena where kasa<>$KASA and folder=$FOLDER)\r\n"
                                   "insert into kasa_razmena (kasa, folder) values ($KASA, $FOLDER)\r\n"
                                   "on conflict (kasa) do update set folder=excluded.folder, od=clock_timestamp()\r\n"
                                   "where kasa_razmena.folder<>excluded.folder;\r\n",
                                   till);
        take->SetNoIVar("FOLDER", folder);
        dravlink::PGEXEC(Value(take));
    }
    dravlink::PGGET(Value(std::string("select pg_advisory_unlock(") + FolderCheckKey + ");"));
    return problem;
}

} // namespace kelvora
