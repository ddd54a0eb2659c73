#pragma once
// The engine's exception hierarchy. Every failure the engine raises carries
// an exact English text; callers and tests compare that text.
#include <QString>
#include <stdexcept>

namespace kesto::platform {

class EWPException : public std::runtime_error {
public:
    explicit EWPException(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// Named subclasses the engine raises where callers need to tell them apart.
class EWPIOClassError : public EWPException {
public:
    using EWPException::EWPException;
};
class EWPNoWriterClassFound : public EWPIOClassError {
public:
    using EWPIOClassError::EWPIOClassError;
};
class EWPNoReaderClassFound : public EWPIOClassError {
public:
    using EWPIOClassError::EWPIOClassError;
};
class EWPStyleNotFound : public EWPException {
public:
    using EWPException::EWPException;
};

} // namespace kesto::platform

namespace verbora {
using kesto::platform::EWPException;
using kesto::platform::EWPIOClassError;
using kesto::platform::EWPNoReaderClassFound;
using kesto::platform::EWPNoWriterClassFound;
using kesto::platform::EWPStyleNotFound;
} // namespace verbora
