/*
 * Supplies the fixed data for the settings record and tests whether such a record is filled in.
 * The master versions come as caption and key pairs, and the save statement as text with $NAME
 * marks to be replaced. The completeness test reads its columns through a callback, so it does not
 * depend on where the row comes from.
 */
#include "shell/settings_record.h"

namespace kelvora {

using dravlink::Value;

std::vector<gui::ListEntry> masterVersionEntries()
{
    // Each key is padded with blanks to ten characters, such as 0.000 plus five blanks.
    return {
        {"0.000 Glavna kasa", Value("0.000     ")},
        {"1.000 2005,2006,2007,2008", Value("1.000     ")},
        {"1.500 2009,2010", Value("1.500     ")},
        {"2.000 2011", Value("2.000     ")},
    };
}

std::string settingsSaveTemplate()
{
    // Neighbouring literals without a comma between them join into one line, as the kli_ and
    // master_ columns do. The commas inside the quotes separate the SQL assignments.
    static const char *const lines[] = {
        "update postavka",
        "set kli_sifra=$KLISIFRA, kli_naziv=$KLINAZIV, kli_adresa=$KLIADRESA, kli_mesto=$KLIMESTO, "
        "kli_pib=$KLIPIB, kli_mb=$KLIMB, kli_sd=$KLISD, kli_obveznik=$KLIPDV, kli_tekuci=$KLITEKUCI,",
        "obj_sifra=$OBJSIFRA, obj_naziv=$OBJNAZIV, obj_adresa=$OBJADRESA, obj_mesto=$OBJMESTO, obj_maska=$OBJMASKA,",
        "pos_sifra=$POSSIFRA, pos_ibfm=$POSIBFM, pos_cp_latin=$POSCP,",
        "pos_driver=$FPDRIVER, pos_type=$FPTYPE, pos_file=$FPFILE, pos_ip=$FPIP, pos_port=$FPPORT, pos_speed=$FPSPEED, ",
        "nfp_driver=$NFDRIVER, nfp_type=$NFTYPE, nfp_port=$NFPORT, nfp_speed=$NFSPEED,",
        "master_present=$PRESENT, master_persist=$PERSIST, master_host=$HOST, master_db=$DB, master_user=$USER, "
        "master_pass=$PASS, master_verzija=$VERZIJA,",
        "stamp=now();",
    };
    std::string text;
    for (const char *line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

bool isCompleteSettingsRow(const std::function<Value(const char *column)> &column)
{
    const auto isPlaceholder = [&](const char *name) {
        const Value v = column(name);
        return v.isText() && v.toText() == PlaceholderCode;
    };
    // Nil, "" and a text of blanks alone all count as empty.
    const auto isEmpty = [&](const char *name) {
        const Value v = column(name);
        return v.isNil() || v.toText().find_first_not_of(' ') == std::string::npos;
    };
    return !isPlaceholder("kli_sifra") && !isPlaceholder("obj_sifra") && !isPlaceholder("pos_sifra")
           && !isEmpty("pos_driver") && !isEmpty("pos_type") && !isEmpty("pos_ibfm");
}

} // namespace kelvora
