// Judges, references and the constraint declarations of the description:
// the judge language compiled to postfix code, the reference words and
// symbolic names, and the Item, Action, Transact, AlertAction, Alert and
// Exclusive lines.
#pragma once

#include "common/model/compile_state.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vexl::model {

LineAnswer HandleJudge(CompileState& state, DescriptionLine& line);
LineAnswer HandleItem(CompileState& state, DescriptionLine& line);
LineAnswer HandleAction(CompileState& state, DescriptionLine& line);
LineAnswer HandleTransact(CompileState& state, DescriptionLine& line);
LineAnswer HandleAlertAction(CompileState& state, DescriptionLine& line);
LineAnswer HandleAlert(CompileState& state, DescriptionLine& line);
LineAnswer HandleExclusive(CompileState& state, DescriptionLine& line);

// Token types of the judge scanner.
enum JudgeToken { kTokenOther = 0, kTokenWord = 1, kTokenNumber = 2, kTokenOperator = 3, kTokenBracket = 4 };

// The next token of the value, a view into its text.
JudgeToken ScanJudgeToken(TokenBuffer& value, std::string_view& token);
// The postfix code of an expression, the end operation included; empty when
// a word names nothing.
// The code is made in the compilation's arena.
JudgeCode CompileJudge(CompileState& state, TokenBuffer& value);

// The compiler's check of judge code, one operation at a time: every item
// or constant pushes a value (at most kMaxJudgeDepth - 1 stand), '!' takes
// one and gives one, the other operators take two and give one, and the end
// operation must leave exactly one. The block's validator feeds it the
// operations as it reads them.
inline constexpr int kMaxJudgeDepth = 128;
inline constexpr std::uint16_t kOperatorNot = 5;

class JudgeCodeCheck {
public:
    enum Verdict { kNeedsMore, kValid, kInvalid };

    Verdict Take(JudgeOp op)
    {
        if (op.kind == kJudgeItem || op.kind == kJudgeConstant)
            return ++depth_ >= kMaxJudgeDepth ? kInvalid : kNeedsMore;
        if (op.kind != kJudgeOperator) return kInvalid;
        if (op.operand == kJudgeEndCode) return depth_ == 1 ? kValid : kInvalid;
        if (op.operand == kOperatorNot) return depth_ < 1 ? kInvalid : kNeedsMore;
        if (op.operand < 1 || op.operand > 9 || depth_ < 2) return kInvalid;
        --depth_;
        return kNeedsMore;
    }

private:
    int depth_ = 0;
};

// True when the code up to its first end operation passes the check.
bool ValidateJudgeCode(std::span<const JudgeOp> code);
std::uint16_t LookupOperator(std::string_view word);
std::uint32_t ParseReference(std::string_view word);

void AddSymbolicName(CompileState& state, std::string_view name, std::int32_t number, SymbolicNameList list);
std::int32_t FindSymbolicName(const CompileState& state, std::string_view name, SymbolicNameList list);
const JudgeRecord* FindJudgeByNumber(const CompileState& state, std::int32_t number);
const JudgeRecord* FindJudgeByName(const CompileState& state, std::string_view name);
// The name after '=' in a record line's option, empty when there is none.
std::string_view TextAfterEquals(std::string_view option);

// The default of an item's UI entry as the model stands during the parse.
std::uint32_t GetModelDefaultOption(std::uint16_t itemId, const CompileState& state);

}  // namespace vexl::model
