#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

// The program's exceptions. Every failure we raise derives from ECVException,
// so a command bracket can catch them in one place. The message is UTF-8 (the
// texts shown to the user are German); a numeric code goes along where the
// failing operation has one.
class ECVException : public std::runtime_error
{
public:
    explicit ECVException(const std::string& message) : std::runtime_error(message) {}
    ECVException(const std::string& message, int32_t code) : std::runtime_error(message), m_code(code) {}
    explicit ECVException(const QString& message) : ECVException(message.toStdString()) {}
    ECVException(const QString& message, int32_t code) : ECVException(message.toStdString(), code) {}

    QString Message() const { return QString::fromUtf8(what()); }
    bool HasCode() const { return m_code.has_value(); }
    int32_t Code() const { return m_code.value_or(0); }

private:
    std::optional<int32_t> m_code;
};

// Misuse of a string list: index out of range, duplicates, changes to a sorted list.
class EStringListError : public ECVException
{
public:
    using ECVException::ECVException;
};

// A text that does not convert to the requested type.
class EConvertError : public ECVException
{
public:
    using ECVException::ECVException;
};

// A file or stream that cannot be opened, created, read or written.
class EFileError : public ECVException
{
public:
    using ECVException::ECVException;
};
