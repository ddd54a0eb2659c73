#pragma once
// The numbered objects of a PDF file being written. Numbers are handed out
// in order; an object may be reserved first and given its body later (a
// page's parent, a font written at the end of the document).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesto::pdfengine {

class ObjectStore {
public:
    int reserve() {
        FBodies.emplace_back();
        return int(FBodies.size());
    }
    void set(int id, std::string body) { FBodies[size_t(id - 1)] = std::move(body); }
    int add(std::string body) {
        const int id = reserve();
        set(id, std::move(body));
        return id;
    }
    // A stream object: `dict` holds the entries without Length and Filter.
    static std::string stream(std::string_view dict, std::string_view data, bool compress);
    int addStream(std::string_view dict, std::string_view data, bool compress) {
        return add(stream(dict, data, compress));
    }
    size_t count() const { return FBodies.size(); }
    const std::string& body(int id) const { return FBodies[size_t(id - 1)]; }
    uint64_t contentHash() const;

private:
    std::vector<std::string> FBodies;
};

inline std::string Ref(int id) {
    return std::to_string(id) + " 0 R";
}

} // namespace kesto::pdfengine
