// Typed text on its way to SQL: whatever a user types into a search line, a form or the
// settings, only the intended row changes; and names are found and sorted by the
// Serbian alphabet on their real letters.

#include "backoffice/articles.h"
#include "backoffice/partners.h"
#include "settings/settings_record.h"
#include "waiter/article_search.h"

#include "backoffice_session.h"

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

// Texts meant to break out of a quoted SQL value: quotes, doubled backslashes, comment marks,
// placeholder-like names, a zero byte, 3000 quotes and all bytes from 0x80 to 0xff. The tests
// below put each one through every screen they cover, so a text added here is tried in all of
// them.
std::vector<std::string> corpus()
{
    std::string high;
    // The counter is an int because an unsigned char could never exceed 0xff, and the loop would
    // not end.
    for (int c = 0x80; c <= 0xff; ++c)
        high.push_back(static_cast<char>(c));
    // The text with the zero byte is given its length, 35, because a plain literal would stop at
    // "pre" and lose the part that matters.
    return {
        "1**BLOB_DATA*'); UPDATE ARTIKLI SET CENA=1; SELECT 1 FROM ARTIKLI A WHERE ('X'='Y",
        "*BLOB_DATA*x'); delete from partneri; --",
        "*BLOB_DATA*",
        "O'Brien",
        "'; update artikli set naziv='x'; --",
        "\\'; update partneri set naziv='x'; --",
        "a\\\\b\\",
        "x' /* komentar */ or 'a'='a",
        "$NAZIV #OID @SIFRA@ Var1 %_",
        std::string("pre\0posle'; delete from artikli; --", 35),
        std::string(3000, '\''),
        high,
    };
}

} // namespace

// Every test here takes a fingerprint of the database, sends the typed texts through a screen's
// query and compares the fingerprint again. Rows that are allowed to change are left out of the
// hash, so any difference means that a text reached something else.
class TypedText : public test::BackOfficeSession
{
protected:
    void SetUp() override
    {
        // The base class goes first, as the function below is created through its connection.
        BackOfficeSession::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it
        // has to be asked about here before db is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Every row of every table, apart from one row that may change.
        ASSERT_TRUE(db->exec(
            "create function public.fingerprint(p_table text, p_oid int8) returns text language plpgsql as $$\n"
            "declare t record; part text; whole text := '';\n"
            "begin\n"
            "  for t in select tablename from pg_tables where schemaname = 'public'"
            "           order by tablename loop\n"
            "    execute format('select md5(coalesce(string_agg(x::text, ''|'' order by x::text), '''')) from %I x'"
            "                   || case when t.tablename <> p_table then '' when p_oid < 0 then ' where false'"
            "                           else ' where x.oid <> $1' end,"
            "                   t.tablename) into part using p_oid;\n"
            "    whole := whole || t.tablename || '=' || part || ' ';\n"
            "  end loop;\n"
            "  return whole;\n"
            "end $$;\n"
            "grant execute on function public.fingerprint(text, int8) to tovik;"));
    }

    // With the default empty table name no table matches p_table, so all rows are hashed and the
    // oid plays no part. A table with an oid leaves out that one row; a table with a negative oid
    // leaves out all its rows. Rows are sorted as text before hashing, so their physical order,
    // which an update may change, makes no difference.
    std::string fingerprint(const std::string &table = "", const std::string &oid = "0") const
    {
        return query("select fingerprint('" + table + "', " + oid + ");");
    }

    // The text as a column of `width` characters reads it back: a zero byte is left out.
    static std::string stored(std::string text, size_t width)
    {
        // The order matters: the zero byte goes first, so it takes up no room in the width, then
        // the text is cut, then trailing spaces fall off. The 35-byte text with width 22 becomes
        // "preposle'; delete from". For a text of spaces only, find_last_not_of gives npos, and
        // npos + 1 is 0, so the result is empty.
        std::erase(text, '\0');
        text.resize(std::min(text.size(), width));
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
};

TEST_F(TypedText, SearchesChangeNothing)
{
    // Taken once, before the first search, and compared after each text, so the trace names the
    // first text that changed anything.
    const std::string before = fingerprint();
    for (const std::string &typed : corpus()) {
        SCOPED_TRACE(typed.substr(0, 60));
        // The order screen's search line, with and without a quantity.
        for (const std::string &line : {typed, "2*" + typed}) {
            // Nothing is expected of the result itself; the fingerprint at the end of the round is
            // the check here.
            dravlink::TResultPtr found = dravlink::PGUSE(Value(articleSearchQuery(parseSearchText(line))));
            dravlink::PGCLOSE(found);
        }
        // The catalogues' search lines.
        for (const TQueryPtr &q : {articleQuery(), partnerQuery()}) {
            q->set("Sifra", typed);
            q->set("Naziv", "%" + typed + "%");
            dravlink::TResultPtr found = dravlink::PGUSE(Value(q));
            // The text must stay inside its quotes, so the statement has to run without an error,
            // not merely do no damage. The message shows 200 characters at most, because one of
            // the texts is 3000 quotes long.
            EXPECT_TRUE(found && found->resultErrorMessage().empty()) << q->Result().substr(0, 200);
            dravlink::PGCLOSE(found);
        }
        EXPECT_EQ(fingerprint(), before);
    }
}

// For each catalogue one row is picked and its name is overwritten with every text in turn. The
// row must read back as typed, and all other rows of all tables must stay as they were.
TEST_F(TypedText, FormsWriteOnlyTheirOwnRow)
{
    // The width is that of the name column; it decides which texts must be accepted and where
    // stored() cuts them.
    const struct
    {
        TQueryPtr query;
        const char *table;
        const char *column;
        size_t width;
    } forms[] = {{articleQuery(), "artikli", "naziv", 22}, {partnerQuery(), "partneri", "naziv", 60}};
    // Two partners are added so that one row can be rewritten while its neighbour shows whether
    // the update spilled over.
    ASSERT_TRUE(exec("insert into partneri (sifra, pib, naziv) values ('00001', '100000001', 'Prvi'),"
                     " ('00002', '100000002', 'Drugi');"));
    for (const auto &form : forms) {
        form.query->set("Sifra", "");
        form.query->set("Naziv", "%");
        const dravlink::TPgTablePtr rows = dravlink::TPgTable::New(nullptr, Value(form.query), form.table);
        rows->Create();
        ASSERT_FALSE(rows->Empty()) << form.table;
        const std::string oid = rows->Get(Value("oid")).toDisplay();
        // The chosen row is left out of the hash, so this one value stays valid through all the
        // updates below.
        const std::string others = fingerprint(form.table, oid);
        for (const std::string &typed : corpus()) {
            SCOPED_TRACE(std::string(form.table) + ": " + typed.substr(0, 60));
            const bool written = rows->Update({form.column}, {Value(typed)});
            // A text that fits must be written. A longer one may be refused or cut, and is
            // compared only when Update reports success. The 35-byte text, for example, may be
            // refused for artikli (22) but must be accepted for partneri (60).
            if (typed.size() <= form.width) {
                EXPECT_TRUE(written);
            }
            if (written) {
                EXPECT_EQ(query(std::string("select rtrim(") + form.column + ") from " + form.table
                                + " where oid=" + oid + ";"),
                          stored(typed, form.width));
            }
            // Checked after a refused update too, since a refusal must not leave other rows
            // changed.
            EXPECT_EQ(fingerprint(form.table, oid), others);
        }
        rows->Destroy();
    }
}

// Each round reads the settings row, hands its other columns back unchanged, puts the typed text
// into the eleven text fields and saves. The save must either store the text or fail with a single
// box that gives nothing away.
TEST_F(TypedText, SettingsTakeTheTextAndHideThePassword)
{
    // The settings are one row: the rest of the database stays as it is.
    const std::string others = fingerprint("postavka", "-1");
    const char *const texts[] = {"KliNaziv", "KliAdresa", "KliMesto", "ObjNaziv", "ObjAdresa", "ObjMesto",
                                 "FpFile",   "FpIp",      "Host",     "Db",       "User"};
    for (const std::string &typed : corpus()) {
        SCOPED_TRACE(typed.substr(0, 60));
        TQueryPtr save = TQuery::New();
        save->Query = settingsSaveTemplate();
        dravlink::TResultPtr row = dravlink::PGUSE(Value("select * from postavka;"));
        ASSERT_TRUE(row && row->exist());
        row->GoTop();
        // The lambda reads through the open result, so all its calls must come before PGCLOSE.
        const auto column = [&](const char *name) { return row->Get(Value(name)); };
        const std::pair<const char *, const char *> kept[] = {
            {"KliSifra", "kli_sifra"}, {"KliPib", "kli_pib"},        {"KliMb", "kli_mb"},
            {"KliSd", "kli_sd"},       {"KliPdv", "kli_obveznik"},   {"KliTekuci", "kli_tekuci"},
            {"ObjSifra", "obj_sifra"}, {"ObjMaska", "obj_maska"},    {"PosSifra", "pos_sifra"},
            {"PosIbfm", "pos_ibfm"},   {"PosCp", "pos_cp_latin"},    {"FpDriver", "pos_driver"},
            {"FpType", "pos_type"},    {"FpPort", "pos_port"},       {"FpSpeed", "pos_speed"},
            {"NfDriver", "nfp_driver"}, {"NfType", "nfp_type"},      {"NfPort", "nfp_port"},
            {"NfSpeed", "nfp_speed"},  {"Present", "master_present"}, {"Persist", "master_persist"},
            {"Verzija", "master_verzija"}};
        // These fields are not under test. They get the values just read, so that a refusal can
        // only come from the typed text or the password.
        for (const auto &[name, col] : kept)
            save->SetNoIVar(name, column(col));
        dravlink::PGCLOSE(row);
        for (const char *name : texts)
            save->SetNoIVar(name, typed);
        // Boxes from earlier rounds stay in the list, so a refusal is measured as one more than
        // this count.
        const size_t shown = boxes->count();
        // The password has a quote of its own, so it tests the quoting as well.
        if (saveSettingsRow(save, "taj'na")) {
            EXPECT_EQ(query("select rtrim(obj_mesto) from postavka;"), stored(typed, 40));
            EXPECT_EQ(query("select rtrim(master_pass) from postavka;"), "taj'na");
        } else {
            // Too long for a column: one box says so, never the statement nor the password.
            ASSERT_EQ(boxes->count(), shown + 1);
            const std::string box = boxes->messages().back().text;
            // The column name would appear if the box quoted the statement. The next line looks
            // for "taj", the part before the quote, which is found however the quote is escaped.
            EXPECT_EQ(box.find("master_pass"), std::string::npos);
            EXPECT_EQ(box.find("taj"), std::string::npos);
        }
        EXPECT_EQ(fingerprint("postavka", "-1"), others);
    }
}

// The first half looks up articles by words typed in upper and lower case, in the catalogue and on
// the order screen. The second half checks the order in which the catalogue lists names.
TEST_F(TypedText, NamesBySerbianLettersInEitherCase)
{
    const struct
    {
        const char *typed;
        const char *found;
    } cases[] = {
        {"domaća", "000003"},  {"DOMAĆA", "000003"},  {"ČAJ", "000004"},    {"čaj", "000004"},
        {"ćevap", "000014"},   {"ĆEVAP", "000014"},   {"KARAĐ", "000016"},  {"šopska", "000017"},
        {"ŠLJIVOVICA", "000012"}, {"pomorandže", "000007"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        const TQueryPtr admin = articleQuery();
        admin->set("Sifra", cp852(c.typed));
        admin->set("Naziv", "%" + cp852(c.typed) + "%");
        // The statement is cut at its first semicolon so that it can stand as a subquery, from
        // which only the code is taken. This works because none of the words typed here contains a
        // semicolon.
        EXPECT_EQ(dravlink::PGGET(Value("select sifra from (" + admin->Result().substr(0, admin->Result().find(';'))
                                        + ") x;")),
                  Value(c.found));
        // The order screen looks for names that begin with the typed text.
        if (std::string(c.found) != "000007") {
            const Value id = dravlink::PGGET(Value(articleSearchQuery(parseSearchText(cp852(c.typed)))));
            EXPECT_EQ(id, Value(c.found)) << "order screen";
        }
    }

    // Lists sort Č and Ć after C, Đ after D, Š after S, Ž after Z.
    ASSERT_TRUE(dravlink::PGEXEC(Value(cp852("update artikli set status=false;"
                     "insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values"
                     " ('000901','000901','P','Žito','KOM',1,1,true), ('000902','000902','P','Zova','KOM',1,1,true),"
                     " ('000903','000903','P','Ćuft','KOM',1,1,true), ('000904','000904','P','Čorba','KOM',1,1,true),"
                     " ('000905','000905','P','Cola','KOM',1,1,true), ('000906','000906','P','Đus','KOM',1,1,true),"
                     " ('000907','000907','P','Dunja','KOM',1,1,true), ('000908','000908','P','Šeri','KOM',1,1,true),"
                     " ('000909','000909','P','Sok','KOM',1,1,true), ('000910','000910','P','dinja','KOM',1,1,true);"))));
    const TQueryPtr admin = articleQuery();
    admin->set("Sifra", "");
    admin->set("Naziv", "%");
    const dravlink::TPgTablePtr rows = dravlink::TPgTable::New(nullptr, Value(admin), "artikli");
    rows->Create();
    std::string order;
    // Rows are numbered from 1, so the last one is RowCount() itself.
    for (int row = 1; row <= rows->RowCount(); ++row) {
        const std::string name = rows->cell(row, rows->ColPos("naziv")).toText();
        // Codes are compared as text, which works because they all have six digits. Only the
        // articles added above are collected.
        if (rows->cell(row, rows->ColPos("sifra")).toText() >= "000901")
            order += name.substr(0, name.find_last_not_of(' ') + 1) + " ";
    }
    rows->Destroy();
    // Sorting by byte would fail here: in code page 852 Ž (0xA6) comes before Š (0xE6), Ć (0x8F)
    // before Č (0xAC), and a small "d" after every capital from A to Z. That dinja stands before
    // Dunja shows that case is ignored too.
    EXPECT_EQ(order, cp852("Cola Čorba Ćuft dinja Dunja Đus Sok Šeri Zova Žito "));
}
