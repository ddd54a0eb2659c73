#pragma once
// The standard security handler of PDF 1.4: RC4 with a key of 40 bits
// (revision 2) or 128 bits (revision 3), the owner and user passwords and
// the permissions. PDF 1.4 knows nothing stronger; PDF/A allows no
// encryption at all, so a PDF/A document is never encrypted.
#include <cstdint>
#include <string>

namespace kesto::pdfengine {

// The permission bits the document's encryption flags (property 7) carry.
enum : int32_t {
    kEncryptFile = 1 << 0,
    kAllowPrinting = 1 << 1,
    kAllowChanging = 1 << 2,
    kAllowCopying = 1 << 3,
    kAllowForms = 1 << 4,
    kLowQualityPrintOnly = 1 << 5,
    kAllowAssembly = 1 << 6,
    kAllowFormFilling = 1 << 7,
    kAllowAccessibility = 1 << 8,
};

class Encryption {
public:
    // `strong`: 128 bits (revision 3), else 40 bits (revision 2). The
    // passwords are 8-bit text; an empty owner password is the user's.
    Encryption(int32_t flags, bool strong, const std::string& userPassword,
               const std::string& ownerPassword, const std::string& firstId);
    // The body of the /Encrypt dictionary.
    std::string dictionary() const;
    // An object's body with its strings and its stream data encrypted.
    std::string encryptObject(int object, const std::string& body) const;
    int32_t permissions() const { return FP; }

private:
    std::string objectKey(int object) const;
    int FRevision = 2;
    size_t FKeyLength = 5;
    int32_t FP = 0;
    std::string FKey, FO, FU;
};

} // namespace kesto::pdfengine
