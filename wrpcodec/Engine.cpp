// BeginFile, PutRecord and EndFile, and the C entry point over them.
#include "wrpcodec/Engine.h"

#include <cstring>
#include <new>

namespace karsel::wrp {

namespace {
// The formula value setting of the begin block: 1 short, 2 none, anything else full.
FormulaValues formulaValuesOf(std::uint16_t setting)
{
    switch (setting) {
    case 1:
        return FormulaValues::Short;
    case 2:
        return FormulaValues::None;
    default:
        return FormulaValues::Full;
    }
}
} // namespace

Signal Engine::beginFile(const WrpBeginBlock& block)
{
    target_.handle = block.handle;
    options_.dropEmpty = block.drop_empty == 1;
    options_.noFormulaValues = block.formula_values == 2;
    options_.shortFormulaValues = block.formula_values == 1;
    if (block.password_present != 0 && block.password != nullptr) {
        const std::uint8_t length = block.password[0];
        // The field holds 14 characters and a terminator; longer passwords are refused.
        if (length >= kRefusedPasswordLength) {
            errorFlag_ = true;
            return Signal::Failure;
        }
        for (std::uint8_t i = 0; i < length; ++i) {
            const Byte c = block.password[1 + i];
            password_[i] = (c >= 'a' && c <= 'z') ? static_cast<Byte>(c - 'a' + 'A') : c;
        }
        password_[length] = 0;
        passwordLength_ = length;
    } else {
        password_[0] = 0;
        passwordLength_ = 0;
    }
    // An empty password is no password.
    options_.password = passwordLength_ != 0;

    if (dos_ != nullptr)
        target_.services = *dos_;
    checkWord_ = passwordCheckWord(password());
    out_.reset(target_, password(), checkWord_);
    compressor_.reset({options_.dropEmpty, formulaValuesOf(block.formula_values)});
    positions_ = writeHeader(out_, options_, checkWord_);
    if (!out_.ok())
        errorFlag_ = true;
    return errorFlag_ ? Signal::Failure : Signal::Success;
}

Signal Engine::uncodedRecord(std::uint16_t type, std::uint16_t length)
{
    if (static_cast<std::int16_t>(type) > 150)
        return Signal::Success;
    const auto total = static_cast<std::uint16_t>(length + 4);
    if (total == 0 || total == 0xFFFF)
        return Signal::Success;
    // The record buffer holds no more; such a record cannot be coded faithfully.
    return Signal::Failure;
}

Signal Engine::endFile()
{
    out_.clearFailure();
    const bool finished = writeFinish(out_, positions_, checkWord_, compressor_.dictionary());
    if (!finished)
        status_ = kStatusFinishFailed;
    // Whatever is still pending goes out; failures of this last step are not reported.
    out_.clearFailure();
    out_.flushBits();
    out_.writeBuffer();
    return finished ? Signal::Success : Signal::Failure;
}

} // namespace karsel::wrp

using karsel::wrp::Engine;
using karsel::wrp::Signal;

struct WrpEngine {
    Engine engine;
};

extern "C" {

size_t wrp_engine_size(void)
{
    return sizeof(WrpEngine);
}
size_t wrp_engine_alignment(void)
{
    return alignof(WrpEngine);
}

WrpEngine* wrp_engine_init(void* storage, size_t size, const WrpDosServices* dos)
{
    if (storage == nullptr || size < sizeof(WrpEngine) ||
        reinterpret_cast<std::uintptr_t>(storage) % alignof(WrpEngine) != 0)
        return nullptr;
    return new (storage) WrpEngine{Engine(dos)};
}

int wrp_call(WrpEngine* engine, uint8_t function, const void* block)
{
    if (engine == nullptr)
        return WRP_FAILURE;
    return engine->engine.call(function, block) == Signal::Success ? WRP_SUCCESS : WRP_FAILURE;
}

int wrp_error_flag(const WrpEngine* engine)
{
    return engine != nullptr && engine->engine.errorFlag() ? 1 : 0;
}
int wrp_status(const WrpEngine* engine)
{
    return engine != nullptr ? engine->engine.status() : 0;
}
}
