// The user list and the user form over the demo data (users 01 MARKO, 02 JELENA,
// 03 NIKOLA and the administrator '000000' ADMIN).

#include "backoffice/user_form.h"
#include "backoffice/users.h"
#include "backoffice_session.h"
#include "gui/edit_number.h"
#include "gui/edit_string.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/form_controls.h"

using namespace kelvora;
using kelvora::test::BackOfficeSession;
using kelvora::test::pressKeyOnFocus;
using kelvora::test::typeText;

namespace {

class GuiUsers : public BackOfficeSession
{
};

// Runs `act` on the user form the list opens.
void onUserForm(std::function<void(TKorEdit &)> act)
{
    test::whenModal([act](QWidget *modal) {
        auto *form = dynamic_cast<TKorEdit *>(modal);
        // The assertion leaves only this lambda: if another window opens, the test is marked as
        // failed and the action does not run.
        ASSERT_NE(form, nullptr);
        act(*form);
    });
}

} // namespace

TEST_F(GuiUsers, NewCodesFollowTheHighest)
{
    EXPECT_EQ(nextUserCode(), "04");
    // This leaves 01, 02 and 05. The next code is 06, so the gap at 03 and 04 is not filled.
    ASSERT_TRUE(exec("update korisnik set sifra='05' where sifra='03';"));
    EXPECT_EQ(nextUserCode(), "06");
    // With only the administrator left, numbering starts again at 01, so his '000000' does not
    // count as a user code.
    ASSERT_TRUE(exec("delete from korisnik where sifra<>'000000';"));
    EXPECT_EQ(nextUserCode(), "01");
}

TEST_F(GuiUsers, ListHidesTheAdministratorAndAddsAUser)
{
    TKorisnik list;
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Korisnici"));
    list.Create();
    ASSERT_EQ(list.Ds->RowCount(), 3);

    // Filled in by the action while the form is open and checked after KorAdd has returned.
    std::string title;
    test::ModalWatchdog watchdog(20);
    onUserForm([&title](TKorEdit &form) {
        title = gui::qStringToCp852(form.windowTitle());
        EXPECT_EQ(form.EdtId->text(), QStringLiteral("04"));
        EXPECT_TRUE(form.ChkStatus->isChecked());
        // The keys go where the focus is: wait until the window system has given it.
        EXPECT_TRUE(QTest::qWaitFor([&form] { return form.EdtKorIme->hasFocus(); }, 15000));
        // Typed in small letters on purpose: the row below must hold PERA and TAJNA. The first
        // name, set directly, keeps its case.
        typeText("pera");
        pressKeyOnFocus(gui::key::Tab);
        typeText("tajna");
        form.EdtUuid->SetData(dravlink::Value(4444));
        form.EdtIme->SetData("Petar");
        test::clickButton(&form, QStringLiteral("Kreiraj"));
    });
    list.KorAdd();

    EXPECT_EQ(title, "Unos korisnika");
    // In SQL, || gives null as soon as one part is null, so this comparison also proves that none
    // of the joined columns is null. The photo is therefore turned into a true or false first.
    EXPECT_EQ(query("select sifra||'|'||username||'|'||password||'|'||uid||'|'||ime||'|'||status||'|'||"
                    "(foto is null) from korisnik where sifra='04';"),
              "04|PERA|TAJNA|4444|Petar|true|true");
    EXPECT_EQ(list.Ds->RowCount(), 4);
    // The list must have been read again and stand on the new user, its fourth row.
    EXPECT_EQ(list.Ds->RecNo(), 4);
    EXPECT_TRUE(prompts->empty()) << shownPrompts();
    list.Destroy();
}

TEST_F(GuiUsers, UserNameMustBeFilledAndFree)
{
    TKorEdit form;
    form.InpParam->set("Mode", "U");
    form.Create();
    // Names are passed padded to ten characters, so ten spaces count as an empty name.
    EXPECT_FALSE(form.pUserName("          "));
    EXPECT_FALSE(form.pUserName("MARKO     "));
    EXPECT_FALSE(form.pUserName("ADMIN     ")); // the administrator's row counts too
    EXPECT_TRUE(form.pUserName("PERA      "));
    std::vector<std::string> texts;
    // Three refusals, three prompts in order: one for the empty name and two for taken names. The
    // accepted PERA adds none.
    for (const auto &c : prompts->calls())
        texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Korisnicko ime nesme biti prazno !", "Korisnicko ime zauzeto !",
                                               "Korisnicko ime zauzeto !"}));
    form.Destroy();

    // A change keeps its own name without a lookup, but cannot take another's.
    TKorEdit change;
    change.InpParam->set("Mode", "I");
    change.InpParam->set("UserName", "MARKO     ");
    change.InpParam->set("Id", "01");
    change.Create();
    EXPECT_TRUE(change.pUserName("MARKO     "));
    EXPECT_FALSE(change.pUserName("JELENA    "));
    change.Destroy();
}

TEST_F(GuiUsers, RefusedSaveKeepsTheFormAndShowsNoCodeOrPassword)
{
    TKorEdit form;
    form.InpParam->set("Mode", "U");
    form.Create();
    form.EdtKorIme->SetData("PERA");
    form.EdtLoz->SetData("TAJNA");
    form.EdtUuid->SetData(dravlink::Value(1111)); // Marko's code: unique
    // Saves directly, without a click or an open modal window, so the refused form can be looked
    // at afterwards.
    form.Kraj();
    // A result of 0 means that the form has not been closed by the failed save.
    EXPECT_EQ(form.ModalResult(), 0);
    ASSERT_FALSE(prompts->empty());
    EXPECT_EQ(prompts->last().text, "Korisnik neuspesno upisan !");
    ASSERT_EQ(boxes->count(), 1u) << shownPrompts();
    EXPECT_EQ(boxes->messages()[0].text.find("1111"), std::string::npos) << shownPrompts();
    EXPECT_EQ(boxes->messages()[0].text.find("TAJNA"), std::string::npos) << shownPrompts();
    // Still the three demo users and the administrator.
    EXPECT_EQ(query("select count(*) from korisnik;"), "4");
    form.Destroy();
}

TEST_F(GuiUsers, ChangeKeepsTheRowAndANullCode)
{
    // A null code is the delicate case: the form shows it as 0, yet saving another field must not
    // write that 0 into the row.
    ASSERT_TRUE(exec("update korisnik set uid=null where sifra='02';"));
    TKorisnik list;
    list.Create();
    list.Ds->GoTo(2);
    std::string title;
    test::ModalWatchdog watchdog(20);
    onUserForm([&title](TKorEdit &form) {
        title = gui::qStringToCp852(form.windowTitle());
        EXPECT_EQ(form.EdtUuid->GetData(), dravlink::Decimal(0));
        form.EdtPrez->SetData("Jovanovic");
        test::clickButton(&form, QStringLiteral("Izmeni"));
    });
    list.KorUpd();
    EXPECT_EQ(title, "[02] JELENA - Ispravka korisnika");
    // coalesce makes the null visible; without it the whole joined text would be null.
    EXPECT_EQ(query("select prezime||'|'||coalesce(uid::text,'null')||'|'||status from korisnik where sifra='02';"),
              "Jovanovic|null|true");
    EXPECT_EQ(list.Ds->RecNo(), 2);
    list.Destroy();
}

TEST_F(GuiUsers, DeleteAsksFirst)
{
    TKorisnik list;
    list.Create();
    list.Ds->GoBottom();
    // The same row is tried twice. After "Ne" all four users must still be there, and only "Da"
    // removes user 03.
    prompts->answer(cp852("Ne"));
    list.KorDel();
    EXPECT_EQ(query("select count(*) from korisnik;"), "4");
    prompts->answer(cp852("Da"));
    list.KorDel();
    EXPECT_EQ(prompts->last().text, "Obrisati Korisnika ?");
    EXPECT_EQ(query("select string_agg(trim(sifra),',' order by sifra) from korisnik;"), "000000,01,02");
    EXPECT_EQ(list.Ds->RowCount(), 2);
    // The deleted row was the last one, so the list must fall back to the new last row, number 2.
    EXPECT_EQ(list.Ds->RecNo(), 2);
    list.Destroy();
}
