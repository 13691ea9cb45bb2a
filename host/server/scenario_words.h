#pragma once
// What the server writes in the scenario language: the lesson and a recorded session.
#include <charconv>
#include <string>

#include "host/runtime/failures.h"

namespace host {

// Shortest text that reads back as the same number.
inline std::string number_text(double number) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, number).ptr;
    return std::string(text, end);
}

// A name as one scenario word: quoted when it has spaces.
inline std::string scenario_word(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}

// NAME [over S], as `fail` takes it.
inline std::string failure_words(const Failure& failure) {
    std::string words = failure.gauge.empty() ? failure.name : "instrument " + scenario_word(failure.gauge);
    if (failure.over > 0) words += " over " + number_text(failure.over);
    return words;
}

// `after S` or `when QUANTITY > N`, before `fail ...`.
inline std::string condition_words(const FailureCondition& condition) {
    if (condition.kind == FailureCondition::Kind::after) return "after " + number_text(condition.number);
    return "when " + condition.quantity + (condition.kind == FailureCondition::Kind::above ? " > " : " < ") +
           number_text(condition.number);
}

}  // namespace host
