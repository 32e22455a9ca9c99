#include "NewSigForm.h"

#include "Format.h"
#include "Sig.h"
#include "SigHeaderText.h"
#include "SigNode.h"
#include "Strings.h"

#include <algorithm>

namespace {

enum class SizeValue { Missing, Zero, OutOfRange, InRange };

// A decimal number, saturating far above every bound it is compared with.
uint64_t saturatingValue(std::string_view digits)
{
    uint64_t value = 0;
    for (char c : digits) {
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > UINT32_MAX)
            return UINT64_MAX;
    }
    return value;
}

SizeValue sizeValue(const std::string& text, uint64_t& size)
{
    std::string number = Strings::trim(text);
    bool negative = false;
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
        negative = number[0] == '-';
        number.erase(0, 1);
    }
    if (number.empty() || !SigHeaderText::stringIsNumeric(number))
        return SizeValue::Missing;
    size = saturatingValue(number);
    if (size == 0)
        return SizeValue::Zero;
    if (negative || size > NewSigForm::kLargestMaximumSize)
        return SizeValue::OutOfRange;
    return SizeValue::InRange;
}

std::string withoutSpaces(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

} // namespace

NewSigForm::Result NewSigForm::check(const Fields& f, const SigCatalogue& catalogue)
{
    const std::string header = withoutSpaces(f.header);
    uint64_t size = 0;
    const SizeValue sizeKind = sizeValue(f.maximumSize, size);

    auto fail = [](std::string message) { return Result{std::move(message), {}}; };
    if (f.category.empty())
        return fail("Category cannot be nil");
    if (f.software.empty())
        return fail("File Type Name cannot be nil");
    if (f.extension.empty())
        return fail("Extension cannot be nil");
    if (header.empty())
        return fail("Signature cannot be nil");
    if (f.offset.empty())
        return fail("Offset cannot be nil");
    if (sizeKind == SizeValue::Missing || sizeKind == SizeValue::OutOfRange)
        return fail("Maximum File Size to recover has to be in range of 1 to 50000.");
    if (sizeKind == SizeValue::Zero)
        return fail("Maximum File Size to recover cannot be nil");
    if (f.extension[0] == '.')
        return fail("Please remove dot \".\" from the beginning of the extension");
    if (!SigHeaderText::stringIsHex(header))
        return fail("Please enter correct signature: A-F, a-f, 0-9");
    if (header.size() % 2 != 0)
        return fail("Incorrect signature: enter even number of characters");
    if (header.size() > 2 * Sig::kMaxHeaderLength)
        return fail("Incorrect signature: enter only a maximum of 8 bytes");
    if (!SigHeaderText::stringIsNumeric(f.offset))
        return fail("Please enter numeric value in offset");
    const uint64_t offset = saturatingValue(f.offset);
    if (offset > kLargestOffset)
        return fail("Offset cannot be more then 1024");

    const uint64_t headerValue = SigHeaderText::getHeaderFromString(header);
    for (const auto& category : catalogue) {
        if (category->category() != f.category)
            continue;
        for (const auto& type : category->children()) {
            if (type->sig() && type->sig()->software() == f.software)
                return fail(format("File Type \"%@\" under category \"%@\" already exists. Please enter different names",
                    f.software, f.category));
        }
    }
    for (const auto& category : catalogue) {
        for (const auto& type : category->children()) {
            const auto& sig = type->sig();
            if (sig && sig->header() == headerValue && sig->offset() == offset)
                return fail(format("This signature/offset pair already exists in file type \"%@\" under category \"%@\".",
                    sig->software(), category->category()));
        }
    }

    Entry entry;
    entry.header = headerValue;
    entry.headerLength = static_cast<uint8_t>(header.size() / 2);
    entry.offset = static_cast<uint16_t>(offset);
    entry.userSize = size;
    return {{}, entry};
}
