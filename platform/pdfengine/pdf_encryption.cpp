/*
 * Encrypts PDF strings and streams with RC4 and builds the dictionary a reader needs to undo it.
 * The constructor does all password work once: permission bits, then the owner entry, then the
 * file key that hashes both, then the user entry made with that key. After that the members are
 * only read: each object's body goes through encryptObject, which mixes the file key with the
 * object's number and rewrites strings and stream data in place. The object number given there
 * must be the one the object has in the file, or a reader derives another key.
 */
#include "platform/pdfengine/pdf_encryption.h"

#include "platform/pdfengine/pdf_util.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <cstring>

namespace kesto::pdfengine {

namespace {

const uint8_t kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                              0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                              0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// A password cut or padded to 32 bytes.
std::string Padded(const std::string& password) {
    // The cut comes first, so 32 - p.size() below can't go under zero. "abc" gets 29 padding
    // bytes, and an empty password becomes the whole padding.
    std::string p = password.substr(0, 32);
    p.append(reinterpret_cast<const char*>(kPadding), 32 - p.size());
    return p;
}

std::string Md5(const std::string& data) {
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, data.size(), reinterpret_cast<const uint8_t*>(data.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    return std::string(reinterpret_cast<const char*>(digest), MD5_DIGEST_SIZE);
}

// RC4 only XORs a key stream over the data, so the output is as long as the input and the same
// call decrypts. Each call sets up a fresh context, so the key stream starts anew.
std::string Rc4(const std::string& key, const std::string& data) {
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, key.size(), reinterpret_cast<const uint8_t*>(key.data()));
    std::string out(data.size(), '\0');
    arcfour_crypt(&ctx, data.size(), reinterpret_cast<uint8_t*>(out.data()),
                  reinterpret_cast<const uint8_t*>(data.data()));
    return out;
}

// Revision 3 encrypts 19 times more, with the key's bytes XORed with 1..19.
std::string Rc4Rounds(const std::string& key, std::string data) {
    for (int i = 1; i <= 19; ++i) {
        // Each round starts from the original key; XORing the previous round's key would build up
        // and give other keys.
        std::string k = key;
        for (char& c : k)
            c = char(c ^ i);
        data = Rc4(k, data);
    }
    return data;
}

std::string Le32(uint32_t v) {
    return {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

// The steps depend on one another: the file key hashes the finished owner entry and permissions,
// and the user entry needs the file key. `firstId` must be the first string of the file's /ID,
// since readers hash it too.
Encryption::Encryption(int32_t flags, bool strong, const std::string& userPassword,
                       const std::string& ownerPassword, const std::string& firstId) {
    FRevision = strong ? 3 : 2;
    FKeyLength = strong ? 16 : 5;
    // Bits 7, 8 and 13 to 32 are always set; 3 print, 4 change, 5 copy,
    // 6 annotations and forms, 9 fill in forms, 10 accessibility,
    // 11 assemble, 12 print in full quality.
    uint32_t p = 0xFFFFF0C0u;
    if (flags & kAllowPrinting) p |= 1u << 2;
    if (flags & kAllowChanging) p |= 1u << 3;
    if (flags & kAllowCopying) p |= 1u << 4;
    if (flags & kAllowForms) p |= 1u << 5;
    // PDF counts bits from 1, so bit n is 1 << (n - 1). With only kAllowPrinting, revision 2 gives
    // 0xFFFFF0C4 | 0xF00 = 0xFFFFFFC4, which is -60 as the signed /P.
    if (FRevision == 2) {
        p |= 0xF00u; // revision 2 knows only bits 3 to 6
    } else {
        if (flags & kAllowFormFilling) p |= 1u << 8;
        if (flags & kAllowAccessibility) p |= 1u << 9;
        if (flags & kAllowAssembly) p |= 1u << 10;
        if ((flags & kAllowPrinting) && !(flags & kLowQualityPrintOnly)) p |= 1u << 11;
    }
    FP = int32_t(p);

    // The owner entry: the user password encrypted with a key made of the
    // owner password.
    std::string ownerKey = Md5(Padded(ownerPassword.empty() ? userPassword : ownerPassword));
    if (FRevision == 3)
        for (int i = 0; i < 50; ++i)
            ownerKey = Md5(ownerKey.substr(0, FKeyLength));
    // MD5 gives 16 bytes; revision 2 keeps the first 5, revision 3 all of them.
    ownerKey.resize(FKeyLength);
    // Decrypting this entry with the owner password gives back the padded user password, which is
    // how the owner password opens the file.
    FO = Rc4(ownerKey, Padded(userPassword));
    if (FRevision == 3) FO = Rc4Rounds(ownerKey, FO);

    // The file key.
    std::string key = Md5(Padded(userPassword) + FO + Le32(p) + firstId);
    // A reader repeats this hash from the password, /O, /P and the ID, so their order and the
    // low-byte-first permissions must stay as they are.
    if (FRevision == 3)
        for (int i = 0; i < 50; ++i)
            key = Md5(key.substr(0, FKeyLength));
    key.resize(FKeyLength);
    FKey = key;

    // The user entry.
    if (FRevision == 2) {
        FU = Rc4(FKey, std::string(reinterpret_cast<const char*>(kPadding), 32));
    } else {
        // One plain pass and 19 more make 20 in all. A reader checks a password by computing the
        // same 16 bytes.
        FU = Rc4Rounds(
            FKey,
            Rc4(FKey, Md5(std::string(reinterpret_cast<const char*>(kPadding), 32) + firstId)));
        // The entry must be 32 bytes long, but only the first 16 are compared; the rest is filler.
        FU.append(16, '\0');
    }
}

std::string Encryption::dictionary() const {
    std::string d = "<< /Filter /Standard ";
    // /Length is in bits and must agree with FKeyLength: 16 bytes are 128, 5 are 40.
    d += FRevision == 3 ? "/V 2 /R 3 /Length 128" : "/V 1 /R 2 /Length 40";
    d += " /O " + HexString(FO) + " /U " + HexString(FU) + " /P " + Int(FP) + " >>";
    return d;
}

// The file key is followed by the object number's three low bytes, lowest first, and two
// generation bytes: object 258 adds 02 01 00 00 00. Strings and streams of one object share the
// result.
std::string Encryption::objectKey(int object) const {
    std::string k = FKey;
    k += char(object & 0xFF);
    k += char((object >> 8) & 0xFF);
    k += char((object >> 16) & 0xFF);
    k += std::string(2, '\0'); // generation 0
    // Five bytes longer than the file key, but at most the digest's 16: 10 bytes for revision 2,
    // 16 for revision 3.
    return Md5(k).substr(0, std::min<size_t>(FKeyLength + 5, 16));
}

// Scans the body once, copying everything but strings and stream data. The encryption dictionary
// itself must not pass through here, as readers need its strings to get the key.
std::string Encryption::encryptObject(int object, const std::string& body) const {
    const std::string key = objectKey(object);
    std::string out;
    out.reserve(body.size() + 64);
    const size_t n = body.size();
    size_t i = 0;
    while (i < n) {
        const char c = body[i];
        if (c == '(') {
            // A literal string: its bytes, escapes resolved.
            std::string bytes;
            int depth = 1;
            ++i;
            while (i < n && depth > 0) {
                char d = body[i++];
                if (d == '\\' && i < n) {
                    const char e = body[i++];
                    switch (e) {
                    case 'n':
                        bytes += '\n';
                        break;
                    case 'r':
                        bytes += '\r';
                        break;
                    case 't':
                        bytes += '\t';
                        break;
                    case 'b':
                        bytes += '\b';
                        break;
                    case 'f':
                        bytes += '\f';
                        break;
                    // A backslash before a line end continues the string and adds nothing; CR LF
                    // counts as one line end.
                    case '\r':
                        if (i < n && body[i] == '\n') ++i;
                        break;
                    case '\n':
                        break;
                    default:
                        if (e >= '0' && e <= '7') {
                            int v = e - '0';
                            // Up to three octal digits in all: \053 gives 43, a plus sign.
                            for (int k = 0; k < 2 && i < n && body[i] >= '0' && body[i] <= '7'; ++k)
                                v = v * 8 + (body[i++] - '0');
                            bytes += char(v & 0xFF);
                        } else {
                            bytes += e;
                        }
                    }
                    // Skips the depth count below, so an escaped parenthesis neither opens nor
                    // closes a level.
                    continue;
                }
                if (d == '(') ++depth;
                if (d == ')' && --depth == 0) break;
                bytes += d;
            }
            // Encrypted as the real bytes, not the escaped source, and written in hex so that no
            // cipher byte needs escaping.
            out += HexString(Rc4(key, bytes));
            continue;
        }
        if (c == '<') {
            // Must be tested before the hex string, or a dictionary's opening would be read as
            // one.
            if (i + 1 < n && body[i + 1] == '<') {
                out += "<<";
                i += 2;
                continue;
            }
            // A hex string.
            std::string bytes;
            int high = -1;
            for (++i; i < n && body[i] != '>'; ++i) {
                const int v = HexValue(body[i]);
                if (v < 0) continue;
                if (high < 0) {
                    high = v;
                } else {
                    bytes += char(high << 4 | v);
                    high = -1;
                }
            }
            // An odd last digit counts as if a 0 followed: <ABC> is the bytes AB C0.
            if (high >= 0) bytes += char(high << 4);
            ++i;
            out += HexString(Rc4(key, bytes));
            continue;
        }
        if (c == 's' && i > 0 && body[i - 1] == '\n' && body.compare(i, 7, "stream\n") == 0) {
            // The stream's data: what lies between the keyword and the
            // "endstream" that closes the body.
            static const std::string kEnd = "\nendstream";
            const size_t start = i + 7;
            // The end is counted back from the body's end, not searched for, since binary data may
            // contain the keyword itself. The body must therefore end exactly in "\nendstream". If
            // it is too short for that, the data counts as empty. The data keeps its length, so a
            // /Length already in the dictionary still holds.
            const size_t end =
                n >= kEnd.size() && n - kEnd.size() >= start ? n - kEnd.size() : start;
            out += "stream\n" + Rc4(key, body.substr(start, end - start)) + body.substr(end);
            return out;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace kesto::pdfengine
