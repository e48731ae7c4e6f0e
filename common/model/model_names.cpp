// The names a description refers to, resolved through the model database's
// tables of names by hash: built with the database, so that a process's
// first compilation reads them as they are and builds nothing.
#include "common/model/compile_state.h"

#include "common/core/modeldb.h"

#include <optional>
#include <string_view>

namespace vexl::model {

namespace {

// The database's lookups take C strings: a name ends at its first NUL.
std::string_view UpToNul(std::string_view name)
{
    return name.substr(0, name.find('\0'));
}

std::optional<std::uint16_t> AnswerOf(NameTable table, std::string_view name)
{
    const HashedName* found = FindHashedName(table, UpToNul(name));
    if (!found) return std::nullopt;
    return found->answer;
}

class DatabaseNames final : public DescriptionNames {
public:
    std::optional<SymbolRef> FindSymbol(std::string_view name) const override
    {
        const HashedName* found = FindHashedName(NameTable::kSymbols, UpToNul(name));
        if (!found) return std::nullopt;
        return SymbolRef{found->answer, found->symbolKey};
    }

    std::optional<std::uint16_t> FindConstant(std::string_view name) const override
    {
        return AnswerOf(NameTable::kConstants, name);
    }

    std::optional<std::uint16_t> FindMessage(std::string_view name) const override
    {
        return AnswerOf(NameTable::kMessages, name);
    }

    std::optional<std::uint16_t> FindPage(std::string_view name) const override
    {
        return AnswerOf(NameTable::kPages, name);
    }

    // The control of the first page item that has the symbol's key.
    std::optional<std::uint16_t> FindPageControl(std::string_view name) const override
    {
        const HashedName* found = FindHashedName(NameTable::kSymbols, UpToNul(name));
        if (!found || !found->hasControl) return std::nullopt;
        return found->controlId;
    }
};

}  // namespace

const DescriptionNames& ModelDatabaseNames()
{
    static const DatabaseNames names;
    return names;
}

}  // namespace vexl::model
