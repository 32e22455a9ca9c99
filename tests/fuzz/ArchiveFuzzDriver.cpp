// The keyed-archive reader's fuzz entry driven from archives of every archivable class and of
// the built-in ones, binary and XML. Usage: see FuzzDriver.
#include "Array.h"
#include "DMedia.h"
#include "Dict.h"
#include "Extent.h"
#include "FuzzDriver.h"
#include "KeyedArchiver.h"
#include "Sig.h"
#include "SigNode.h"
#include "Volume.h"

namespace {

// Builds a two-level tree whose nodes refer to each other, the type as child and the category as
// parent, so both links have to be set here.
std::shared_ptr<SigNode> catalogue()
{
    auto category = std::make_shared<SigNode>();
    category->setFileTypeSigNode(SigNode::kCategoryNode);
    category->setCategory("Pictures");
    auto type = std::make_shared<SigNode>();
    type->setFileTypeSigNode(SigNode::kFileTypeNode);
    type->setCategory("Pictures");
    type->setSelected(1);
    Sig sig;
    sig.setCategory("Pictures");
    sig.setExtension("bmp");
    sig.setOffset(2);
    sig.setHeaderLength(4);
    sig.setHeader(0x424D0000);
    sig.setDefaultSize(70000);
    type->setSig(&sig);
    type->setParent(category);
    category->addChild(type);
    return category;
}

std::shared_ptr<Volume> volume()
{
    // The volume is filled from a dictionary keyed by strings, mixing signed and unsigned integers
    // with text, so the seed comes from a populated object and not a default one.
    auto v = std::make_shared<Volume>();
    v->initWithDictionary(Dict::make({{"Path", "/dev/sdz"}, {"Preferred Block Size", Value::integer(4096)},
        {"Volume Name", "Disk"}, {"Volume Size In Sectors", Value::unsignedInteger(1u << 20)},
        {"Volume Start", Value::unsignedInteger(40)}, {"Volume Scan Type", Value::integer(1)},
        {"Content", "Apple_HFS"}}));
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    auto media = std::make_shared<DMedia>("/dev/sdz", 512, 1u << 22);
    media->model = "Model";
    // Placed twice in the first array below, so that the archiver meets one object through two
    // references, beside an extent that occurs once.
    auto shared = std::make_shared<Extent>(7, 9);
    // The last root covers the plain value kinds, with UINT64_MAX, which no signed 64-bit integer
    // can hold, a negative integer and non-ASCII text.
    const Value roots[] = {
        Array::make({Value(std::make_shared<Extent>(1, 8)), Value(shared), Value(shared)}),
        Value(media),
        Value(volume()),
        Array::make({Value(catalogue())}),
        Dict::make({{"name", "x"}, {"size", Value::unsignedInteger(UINT64_MAX)}, {"ratio", Value::real(0.5)},
            {"flag", Value::boolean(true)}, {"bytes", Value::data({1, 2, 3})},
            {"list", Array::make({Value::integer(-1), Value("\xC3\xA9t\xC3\xA9")})}}),
    };
    FuzzDriver driver;
    // Every root gives two seeds, binary first and then XML, so the five roots make ten. The XML
    // arrives as a string and is copied byte by byte into the seed's own buffer.
    for (const Value& root : roots) {
        driver.seeds.push_back(KeyedArchiver::archivedDataWithRootObject(root));
        std::string xml = KeyedArchiver::archivedXMLWithRootObject(root);
        driver.seeds.emplace_back(xml.begin(), xml.end());
    }
    return driver.run(argc, argv);
}
