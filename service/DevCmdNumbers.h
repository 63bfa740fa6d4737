#pragma once
// Numbers typed into the configuration page, read as the C library's atol and atof read the
// start of a text, but in the C locale whatever the system's, and telling "no number" apart.
#include <QString>
#include <cstdint>
#include <optional>

// The leading whole number: blanks, an optional sign, digits. nullopt when there are no digits
// or the number does not fit 64 bits.
std::optional<int64_t> LeadingWholeNumber(const QString &text);

// The leading decimal number: blanks, an optional sign, digits with an optional fraction, an
// optional exponent. nullopt when there is none.
std::optional<double> LeadingDecimalNumber(const QString &text);

// A value as the two bytes of a request, high byte first; false when it does not fit 16 bits
// (unsigned 0..65535, or signed -32768..32767).
bool PutU16(int64_t value, uint8_t &hi, uint8_t &lo);
bool PutS16(int64_t value, uint8_t &hi, uint8_t &lo);
