// Taking the key of a new order: a number no station has taken before, and no key at
// all when the number cannot be read.

#include "core/codepage.h"
#include "waiter/till_documents.h"

#include "order_test_session.h"

#include <gtest/gtest.h>

using namespace kelvora;

using TillDocumentsTest = OrderSession;

TEST_F(TillDocumentsTest, OrderNumbersCountPerClientTillAndKind)
{
    NewOrderKey first = openOrderKey(1, 1);
    ASSERT_TRUE(first.ok()) << first.message;
    EXPECT_EQ(first.key, "001258000001");

    // Other tills, other clients and other kinds do not count; settled orders do.
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,stt) values"
                     " ('001','001','258','000007','001','S','01',1,1,true),"
                     " ('001','002','258','000050','001','S','01',1,1,false),"
                     " ('002','001','258','000060','001','S','01',1,1,false),"
                     " ('001','001','255','000070','001','S','01',1,1,false);"));
    EXPECT_EQ(openOrderKey(1, 1).key, "001258000008");
    EXPECT_EQ(nextDocumentKey("001", "001", VdRacun).key, "001255000071");

    // A number taken is never taken again, also when its order was never written.
    EXPECT_EQ(openOrderKey(1, 2).key, "001258000009");
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(TillDocumentsTest, ANumberThatCannotBeReadGivesNoKey)
{
    ASSERT_TRUE(db->exec("revoke select on kasa_dok from tovik;"));
    const NewOrderKey key = openOrderKey(1, 1);
    EXPECT_FALSE(key.ok());
    EXPECT_EQ(key.key, "");
    EXPECT_EQ(key.message, cp852("Broj porudžbine nije pročitan !\r\nPorudžbina nije otvorena."));
    ASSERT_EQ(boxes->count(), 1u); // the library's own box with the server's message
}

TEST_F(TillDocumentsTest, TheLastNumberEndsTheKind)
{
    ASSERT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,stt) values"
                     " ('001','001','258','999999','001','S','01',1,1,true);"));
    const NewOrderKey key = openOrderKey(1, 1);
    EXPECT_FALSE(key.ok());
    EXPECT_EQ(key.message, cp852("Brojevi porudžbina su potrošeni !\r\nPorudžbina nije otvorena."));
}
