#pragma once

// The settings rows that are not complete, one setting spoilt at a time, with the setting
// the message names (UTF-8). The settings editor's close and the start-up are both tested
// with this one table, so that the two places cannot come to judge a row differently.

namespace kelvora::test {

struct IncompleteSettingsRow
{
    const char *column;
    const char *sqlValue; // an SQL literal: null or a quoted text
    const char *missing;
};

inline constexpr IncompleteSettingsRow IncompleteSettingsRows[] = {
    {"kli_sifra", "'***'", "Opšte: Klijent ID"},
    {"obj_sifra", "'***'", "Objekat: ID"},
    {"pos_sifra", "'***'", "Opšte: POS ID"},
    {"pos_driver", "null", "Fiskalni uređaj: Model"},
    {"pos_driver", "'   '", "Fiskalni uređaj: Model"},
    {"pos_type", "null", "Fiskalni uređaj - Komunikacija: Tip"},
    {"pos_type", "''", "Fiskalni uređaj - Komunikacija: Tip"},
    {"pos_ibfm", "null", "Fiskalni uređaj: IBFM"},
    {"pos_ibfm", "'        '", "Fiskalni uređaj: IBFM"},
};

} // namespace kelvora::test
