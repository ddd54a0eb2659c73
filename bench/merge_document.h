#pragma once
// The generated letter of the merge benchmarks: pages of 15 paragraphs of
// about 200 characters in the native format, with merge fields spread
// evenly over the paragraphs, named by `name(i)` for the i-th field.
#include <QByteArray>

#include <algorithm>
#include <functional>

namespace kesto::bench {

inline constexpr int kMergeParsPerPage = 15;

inline QByteArray MergeDocument(int pages, int fields, const std::function<QByteArray(int)>& name) {
    QByteArray filler;
    while (filler.size() < 200)
        filler += "Sehr geehrte Eltern, wir laden Sie herzlich ein. ";
    filler.truncate(200);
    QByteArray text = "<!Verbora_Format V=800/>";
    const int pars = pages * kMergeParsPerPage;
    const int every = std::max(1, pars / std::max(1, fields));
    int placed = 0;
    for (int i = 0; i < pars; ++i) {
        text += "<div>";
        if (placed < fields && i % every == 0) {
            text += filler.left(90) + "<mergefield name=\"" + name(placed) + "\">7b</mergefield>" +
                    filler.mid(90);
            ++placed;
        } else {
            text += filler;
        }
        text += "</div>";
    }
    return text;
}

} // namespace kesto::bench
