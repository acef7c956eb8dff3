// The search line of the order screen: quantity, kind, scale barcodes, and the lookup
// statement built from it, whose literals stay closed whatever was typed.

#include "fuzz_input.h"
#include "sql_literals.h"
#include "waiter/article_search.h"

using kelvora::SearchKind;

// The typed line is parsed once; the kind found decides how part and value must relate, and every
// kind, Invalid too, still goes on to build a statement.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    kelvora::fuzz::Input in(data, size);
    const std::string_view typed = in.rest();

    const kelvora::SearchText search = kelvora::parseSearchText(typed);
    switch (search.kind) {
    case SearchKind::None:
    case SearchKind::Invalid:
        FUZZ_CHECK(search.part.empty() && search.value.empty());
        break;
    case SearchKind::Name:
        FUZZ_CHECK(search.value == search.part + "%");
        break;
    case SearchKind::Code:
        // The code is filled at the front to six characters, so a typed code of two gets four
        // before it.
        FUZZ_CHECK(search.part.size() <= 6 && search.value.size() == 6 && search.value.ends_with(search.part));
        break;
    case SearchKind::ScaleBarcode:
        // The lookup value is the first seven characters only, while part keeps more than six; the
        // quantity must stay within 100 of zero.
        FUZZ_CHECK(search.part.size() > 6 && search.part.front() == '2' && search.value == search.part.substr(0, 7));
        FUZZ_CHECK(search.quantity.abs() < dravlink::Decimal(100));
        break;
    case SearchKind::Barcode:
        FUZZ_CHECK(search.value == search.part && search.part.size() > 6);
        break;
    }

    const kelvora::TQueryPtr query = kelvora::articleSearchQuery(search);
    FUZZ_CHECK(kelvora::fuzz::literalsClosed(query->get("Result").toText()));

    // The button gets the raw typed text, and its "@123" ending must survive anything in it.
    const std::string button = kelvora::articleButtonText(typed, "123");
    FUZZ_CHECK(button.ends_with("@123"));
    return 0;
}
