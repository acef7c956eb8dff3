// The administrator's list of receipts left for checking: what it shows and how
// a settlement leaves the list with who and when.

#include "backoffice/fp_checking.h"
#include "backoffice_session.h"
#include "gui/form_controls.h"

#include <QListWidget>
#include <QPlainTextEdit>

using namespace kelvora;
using kelvora::test::BackOfficeSession;

using GuiFpChecking = BackOfficeSession;

TEST_F(GuiFpChecking, AReceiptLeftForCheckingIsShownAndSettledOnce)
{
    ASSERT_TRUE(exec("insert into kasa_dok (kid, objekat, vd, broj, iznos, pl_got, pl_kre, stt_fp, fp_stanje,"
                     " fp_uredjaj, fp_poruka) values"
                     " ('001', '002', '255', '000007', 1800, 800, 1000, true, 'N', 'zatvoren sa iznosom 300.00',"
                     " 'Fiskalni racun za racun 002255000007 (1800.00) je zatvoren sa iznosom 300.00, nepotpun.'),"
                     " ('001', '001', '255', '000008', 500, 500, 0, true, 'S', null, null);"));
    TFpProvera screen;
    screen.Create();
    ASSERT_EQ(screen.LstRacuni->count(), 1);
    EXPECT_EQ(screen.LstRacuni->item(0)->text().toStdString().substr(0, 12), "002255000007");
    const std::string details = screen.TxtDetalji->toPlainText().toStdString();
    EXPECT_NE(details.find("gotovina 800.00, cek 0.00, kartica 1000.00"), std::string::npos) << details;
    EXPECT_NE(details.find("Fiskalni uredjaj: zatvoren sa iznosom 300.00"), std::string::npos) << details;
    EXPECT_NE(details.find("je zatvoren sa iznosom 300.00, nepotpun."), std::string::npos) << details;

    prompts->answer(cp852("Ne"));
    screen.Settle(fiscal::FpSettlement::WrittenOff);
    EXPECT_EQ(screen.LstRacuni->count(), 1);

    prompts->answer(cp852("Da"));
    screen.Settle(fiscal::FpSettlement::IssuedAgain);
    EXPECT_EQ(screen.LstRacuni->count(), 0) << shownPrompts();
    EXPECT_FALSE(screen.BtnOtpis->isEnabled());
    EXPECT_EQ(query("select fp_stanje||'|'||fp_resenje||'|'||fp_resio||'|'||(fp_reseno is not null)"
                    " from kasa_dok where broj='000007';"),
              "N|P|administrator|true");
    screen.Destroy();
}
