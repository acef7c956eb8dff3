/*
 * Builds the lists of numbers and texts from which the driver's error box takes its wording. The
 * three functions pass literal rows to one helper, which converts the UTF-8 texts to the program's
 * code page and returns a new vector, so nothing is shared or kept here. A number has a meaning
 * only within its own table: 11 is a port already open in the driver's list and an invalid article
 * code in the device's. TFpHcpBest::Create stores the results, and its error box searches them
 * from front to back.
 */
#include "drivers/hcp_xml/hcp_xml_tables.h"

#include "core/codepage.h"

namespace kelvora::drivers::hcpxml {

namespace {

// A row as written in the source, before conversion. It borrows the string literal, which lives as
// long as the program, so copying rows is cheap and nothing has to be freed.
struct Row
{
    int code;
    const char *utf8;
};

// Does the conversion in one place, so the rows below can stay readable UTF-8. The result holds
// its own strings and no longer depends on the rows, whose backing array ends with the calling
// expression.
ErrorTable table(std::initializer_list<Row> rows)
{
    ErrorTable out;
    // The row count is known, so the vector allocates once and does not move strings while it
    // grows.
    out.reserve(rows.size());
    for (const Row &row : rows)
        out.emplace_back(row.code, cp852(row.utf8));
    return out;
}

} // namespace

// These numbers are set by the driver itself: 11 to 14 in iOpen, 21 and 22 in iClose, 30 when
// sending or reading fails, 40 when the reply has no usable status or states an error. A new code
// there needs a row here to get its own text.
ErrorTable driverErrors()
{
    return table({
        {11, "Port već otvoren"},
        {12, "Port se ne može kreirati"},
        {13, "Port se ne može konfigurisati"},
        {14, "Port se ne može otvoriti"},
        {21, "Port nije otvoren"},
        {22, "Port se ne može zatvoriti"},
        {30, "Socket greška"},
        {40, "FP greška"},
    });
}

// Texts for the status number in the service's reply. Receive also stores 1 when a reply has no
// usable number, so row 1 is shown for that case too. Row 43 is the empty article memory that
// articleNumbers expects, and row 218 the paper-out state that starts the wait for paper.
ErrorTable deviceErrors()
{
    // The numbers have gaps, and a code without a row, such as 20, is shown with the general
    // unknown-error text that ErrDisplay supplies.
    return table({
        {1, "Nepoznata greška"},
        {10, "Artikal sa zadatim kodom i barkodom već postoji."},
        {11, "Zadati kod artikla nije validan."},
        {12, "Zadata cena artikla nije validna."},
        {13, "Zadato odeljenje nije validno."},
        {14, "Zadata poreska stopa nije validna."},
        {15, "Zadata jedinica mere nije validna."},
        {16, "Kod ili barkod artikla nije validan."},
        {17, "Barkod artikla nije validan."},
        {18, "Nepostojeći artikal."},
        {19, "Baza artikala je puna."},
        {21, "Neadekvatna vrednost."},
        {22, "Nedefinisana vrednost."},
        {23, "Vrednost je ista."},
        {24, "Vrednost je obrisana."},
        {25, "Test je uspešan."},
        {26, "Vrednost je predhodno već definisana."},
        {27, "Šifra postoji."},
        {28, "Vrednost se ne može promeniti."},
        {31, "Započet fiskalni račun."},
        {32, "Započet fiskalni dan."},
        {33, "Neadekvatna količina."},
        {34, "Mora se zatvoriti fiskalni račun."},
        {35, "Poreska stopa nije definisana."},
        {36, "Cena je premala."},
        {37, "Cena je prevelika."},
        {38, "Nije započet račun."},
        {39, "Mora se uraditi dnevni izveštaj."},
        {42, "Slika je već definisana."},
        {43, "Baza je prazna."},
        {66, "Mali broj preostalih reseta."},
        {67, "Mali broj preostalih promena poreskih stopa."},
        {68, "Mali broj preostalih dnevnih izvestaja."},
        {75, "Jumper nije prisutan."},
        {76, "Vreme se ne može podesiti."},
        {77, "Pogrešno vreme."},
        {78, "Jumper je prisutan."},
        {79, "Šifra već postoji."},
        {80, "Morate se ulogovati."},
        {81, "Nemate obobrenje."},
        {82, "Ne postoji podkomanda."},
        {99, "Storniranje nije završeno."},
        {100, "Kasa je zauzeta."},
        {101, "Dužina komande nije adekvatna."},
        {102, "Nepostojeća komanda."},
        {103, "Komanda se ne može izvršiti."},
        {104, "Poslednji artikal u bazi."},
        {217, "Glava štampača je pregrejana."},
        {218, "Štampač nema više papira."},
        {219, "Podignuta glava štampača."},
        {220, "Greška u memoriji."},
        {221, "Fiskalna memorija je puna."},
        {222, "Greška u fiskalnoj memoriji."},
        {223, "Fiskalna memorija je fiskalizovana."},
        {224, "PIB fiskalne memorije nije validan."},
        {225, "Greška u displeju."},
        {226, "Greška u tastaturi."},
        {227, "Greška u modemu."},
        {228, "Modem nije prisutan."},
        {235, "Mora se izvršiti reset."},
    });
}

// The numbers are those of Windows Sockets, for instance 10061 for a refused connection. The rows
// are not fully sorted, as 10101 stands before 10091, which the front-to-back search allows but a
// binary search would not.
ErrorTable socketErrors()
{
    return table({
        {10004, "Prekinuta funkcija poziva"},
        {10009, ""},
        {10013, "Zabrana pristupa"},
        {10014, "Loša adresa"},
        {10022, "Pogrešan argument"},
        {10024, "Previše otvorenih fajlova"},
        {10035, "Izvor trenutno van funkcije"},
        {10036, "Operacija se trunutno izvršava"},
        {10037, "Operacija još uvek u izvršavanju"},
        {10038, "Socket operacija na NonSocket-u"},
        {10039, "Potrebna je odredišna adresa"},
        {10040, "Poruka predugačka"},
        {10041, "Pogrešan tip protokola za Socket"},
        {10042, "Loša opcija protokola"},
        {10043, "Protokol nije podržan"},
        {10044, "Socket tip nije podržan"},
        {10045, "Operacija nije podržana"},
        {10046, "Familija protokola nije podržana"},
        {10047, "Adresa familije nije podržana od familije protokola"},
        {10048, "Adresa već u upotrebi"},
        {10049, "Nemogućnost dodele tražene adrese"},
        {10050, "Mreža ugašena"},
        {10051, "Mreža nedostupna"},
        {10052, "Mrežna konekcija prekonuta pri resetu"},
        {10053, "Softver je izazvao prekid veze"},
        {10054, "Konekcija resetovana od noda"},
        {10055, "Nema dovoljno prostora"},
        {10056, "Socket je već konektovan"},
        {10057, "Socket nije konektovan"},
        {10058, "Slanje neuspešno posle gašenja Socket-a"},
        {10059, ""},
        {10060, "Istek vremena konekcije"},
        {10061, "Konekcija odbijena"},
        {10062, ""},
        {10063, "Ime pedugačko"},
        {10064, "Server ugašen"},
        {10065, "Nema rute ka Host-u"},
        {10066, "Nije prazan"},
        {10067, "Previše procesa"},
        {10068, ""},
        {10069, ""},
        {10070, ""},
        {10071, ""},
        {10101, "Proces gašenja u toku"},
        {10091, ""},
        {10092, ""},
        {10093, ""},
        {11001, ""},
        {11002, ""},
        {11003, ""},
        {11004, ""},
        {11004, ""},
    });
}

} // namespace kelvora::drivers::hcpxml
