/*
 * Builds the SQL that saves the settings, runs it, and tests a settings row for completeness.
 * saveSettingsRow expects a query holding one of the two templates with its named parameters
 * already set, and binds the master password itself as $1. The station template is made by cutting
 * and extending the plain one, so a change to the plain one reaches both. The completeness test
 * reads its row through a function passed in, so it needs no connection of its own. Texts with
 * Serbian letters pass through cp852 before they are shown or returned.
 */
#include "settings/settings_record.h"

#include "core/codepage.h"
#include "dravlink/bound_statement.h"
#include "dravlink/statements.h"
#include "dravlink/tdravlink.h"

namespace kelvora {

using dravlink::Value;

std::vector<gui::ListEntry> masterVersionEntries()
{
    return {
        {"0.000 Glavna kasa", Value("0.000     ")},
        {"1.000 2005,2006,2007,2008", Value("1.000     ")},
        {"1.500 2009,2010", Value("1.500     ")},
        {"2.000 2011", Value("2.000     ")},
    };
}

// There is no where clause: run as it stands, the statement writes every row of postavka, which
// suits a table with one settings row. Literals with no comma between them join into one line. The
// last line must stay exactly "stamp=now();", because stationSettingsSaveTemplate cuts it off by
// its length.
std::string settingsSaveTemplate()
{
    static const char *const lines[] = {
        "update postavka",
        "set kli_sifra=$KLISIFRA, kli_naziv=$KLINAZIV, kli_adresa=$KLIADRESA, kli_mesto=$KLIMESTO, "
        "kli_pib=$KLIPIB, kli_mb=$KLIMB, kli_sd=$KLISD, kli_obveznik=$KLIPDV, kli_tekuci=$KLITEKUCI,",
        "obj_sifra=$OBJSIFRA, obj_naziv=$OBJNAZIV, obj_adresa=$OBJADRESA, obj_mesto=$OBJMESTO, obj_maska=$OBJMASKA,",
        "pos_sifra=$POSSIFRA, pos_ibfm=$POSIBFM, pos_cp_latin=$POSCP,",
        "pos_driver=$FPDRIVER, pos_type=$FPTYPE, pos_file=$FPFILE, pos_ip=$FPIP, pos_port=$FPPORT, pos_speed=$FPSPEED, ",
        "nfp_driver=$NFDRIVER, nfp_type=$NFTYPE, nfp_port=$NFPORT, nfp_speed=$NFSPEED,",
        "master_present=$PRESENT, master_persist=$PERSIST, master_host=$HOST, master_db=$DB, master_user=$USER, "
        "master_pass=$1, master_verzija=$VERZIJA,",
        "stamp=now();",
    };
    std::string text;
    for (const char *line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool saveSettingsRow(const TQueryPtr &save, const std::string &masterPassword)
{
    // Without a connection the result is false and no box appears.
    const dravlink::TDravlinkPtr db = dravlink::host::oPg();
    if (!db || !db->Connected())
        return false;
    const std::string sql = save->Result();
    // The flag is down for this one statement only and is up again before any box below. The
    // result is taken out of db first, so the checks work on their own reference.
    dravlink::host::setPgReady(false);
    const bool got = db->execParams(sql, 1, {}, {masterPassword}, {}, {}, 0);
    const dravlink::TResultPtr result = db->Result;
    db->Result.reset();
    dravlink::host::setPgReady(true);
    if (db->lastStatementLost()) {
        // The lost-session box, without the statement.
        db->report(got, sql);
        return false;
    }
    // Success is judged by the error text, which must be blank, and not by the number of rows
    // changed. Without a result the connection's own message is used.
    const std::string message = result ? result->resultErrorMessage() : db->errorMessage();
    if (got && result && message.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    if (result && dravlink::TDravlink::reportWait(*result))
        return false;
    // Why, in words; never the statement.
    // The client library's field 'C' is the SQLSTATE.
    const std::string state = result ? dravlink::_XBPPGDEREF(result->resultErrorField('C')) : std::string();
    // From the most helpful text to the least: a sentence for the two known states, the server's
    // primary message, then the first line of the full message. Only the first line, since
    // PostgreSQL may quote the statement in the lines after it.
    std::string why;
    if (state == "23505")
        why = cp852("Šifru kase (POS ID) već ima druga kasa.");
    else if (state == "22001")
        why = cp852("Neki podatak je duži nego što njegovo polje prima.");
    else if (const std::string primary = result ? dravlink::_XBPPGDEREF(result->resultErrorField('M')) : std::string();
             !primary.empty())
        why = primary; // the server's own words without its statement ('M', the primary message)
    else
        why = message.substr(0, message.find('\n'));
    dravlink::host::messageBox("Paznja", cp852("Podešavanja nisu upisana.\n") + why);
    return false;
}

std::string stationSettingsSaveTemplate(const std::string &tillCode)
{
    std::string text = settingsSaveTemplate();
    if (tillCode.empty())
        return text;
    static const char *const shared[] = {
        "update postavka",
        "set kli_sifra=$KLISIFRA, kli_naziv=$KLINAZIV, kli_adresa=$KLIADRESA, kli_mesto=$KLIMESTO, "
        "kli_pib=$KLIPIB, kli_mb=$KLIMB, kli_sd=$KLISD, kli_obveznik=$KLIPDV, kli_tekuci=$KLITEKUCI,",
        "obj_sifra=$OBJSIFRA, obj_naziv=$OBJNAZIV, obj_adresa=$OBJADRESA, obj_mesto=$OBJMESTO, obj_maska=$OBJMASKA,",
        "master_present=$PRESENT, master_persist=$PERSIST, master_host=$HOST, master_db=$DB, master_user=$USER, "
        "master_pass=$1, master_verzija=$VERZIJA,",
        "stamp=now()",
    };
    // Only digits, or the placeholder of a first start, stand as a literal; any other code
    // matches no row.
    const bool digits = tillCode == PlaceholderCode
                        || (tillCode.size() <= 3 && tillCode.find_first_not_of("0123456789") == std::string::npos);
    const std::string row = digits ? "where pos_sifra='" + tillCode + "'" : std::string("where false");
    // One statement, so that both rows change together or neither does.
    const std::string last = "stamp=now();\r\n";
    // For till "002" the plain update now ends in "where pos_sifra='002'" and becomes the body of
    // "with till as (...)". PostgreSQL runs such an update to its end even though the main
    // statement never reads from till.
    text.replace(text.size() - last.size(), last.size(), "stamp=now()\r\n" + row + "\r\nreturning pos_sifra)\r\n");
    text = "with till as (\r\n" + text;
    for (const char *line : shared)
        text += std::string(line) + "\r\n";
    // The two updates must not meet on one row, as PostgreSQL doesn't support changing a row twice
    // in one statement. Both conditions see the codes as they were before the statement, so this
    // holds even when the save gives the till a new code. "is distinct from" also takes in rows
    // whose code is null.
    text += (digits ? "where pos_sifra is distinct from '" + tillCode + "'" : std::string("where false")) + ";\r\n";
    return text;
}

std::string missingSettingsField(const std::function<Value(const char *column)> &column)
{
    // A code fails only as the placeholder itself (a blank code passes); the device
    // settings fail when empty: no value or blanks only.
    struct Rule
    {
        const char *column;
        bool isCode;
        const char *field;
    };
    static const Rule rules[] = {
        {"kli_sifra", true, "Opšte: Klijent ID"},
        {"obj_sifra", true, "Objekat: ID"},
        {"pos_sifra", true, "Opšte: POS ID"},
        {"pos_driver", false, "Fiskalni uređaj: Model"},
        {"pos_type", false, "Fiskalni uređaj - Komunikacija: Tip"},
        {"pos_ibfm", false, "Fiskalni uređaj: IBFM"},
    };
    // The order of the rules decides which setting is named when several are missing. The isNil
    // test comes before toText, so a device setting without a value fails before its text is read.
    for (const Rule &rule : rules) {
        const Value v = column(rule.column);
        const bool fails = rule.isCode ? v.isText() && v.toText() == PlaceholderCode
                                       : v.isNil() || v.toText().find_first_not_of(' ') == std::string::npos;
        if (fails)
            return cp852(rule.field);
    }
    return "";
}

bool isCompleteSettingsRow(const std::function<Value(const char *column)> &column)
{
    return missingSettingsField(column).empty();
}

std::string incompleteSettingsMessage(const std::string &missingField)
{
    // This text is plain ASCII and needs no cp852; missingField comes from missingSettingsField
    // already converted.
    const std::string text = "Konfiguracioni podaci nisu kompletni !";
    return missingField.empty() ? text : text + "\nNije popunjeno: " + missingField;
}

} // namespace kelvora
