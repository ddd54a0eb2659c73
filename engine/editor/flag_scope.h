#pragma once
// A guard that sets a flag for a scope and gives its old value back on
// every way out, an exception included. The editor's re-entry and "now
// handling" flags are kept with it.

namespace verbora {

class FlagScope {
public:
    explicit FlagScope(bool& flag, bool value = true) : FFlag(flag), FOld(flag) { FFlag = value; }
    ~FlagScope() { FFlag = FOld; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& FFlag;
    bool FOld;
};

} // namespace verbora
