// The built-in document consonantTargets.generated.json, compiled in as text.
#include <string_view>

namespace vocalith::inventory {

// A const variable at namespace scope has internal linkage by default. This declaration gives the
// definition below external linkage, so that the calibration loader, which declares the same name,
// can link to it.
extern const std::string_view kConsonantTargetsDocument;
const std::string_view kConsonantTargetsDocument = R"json({
  "male": {
    "ɸ": {"lipAp": 0.032},
    "β": {"lipAp": 0.04},
    "f": {"lipAp": 0.016},
    "v": {"lipAp": 0.031},
    "θ": {"ttY": 8.225},
    "ð": {"ttY": 8.19},
    "s": {"ttY": 9.111},
    "z": {"ttY": 9.097},
    "ʃ": {"ttY": 9.512},
    "ʒ": {"ttY": 9.495},
    "ʂ": {"ttY": 9.73},
    "ʐ": {"ttY": 9.718},
    "ç": {"tbY": 7.93},
    "ʝ": {"tbY": 7.917},
    "x": {"tbY": 7.365},
    "ɣ": {"tbY": 7.352},
    "χ": {"tbY": 7.061},
    "ʁ": {"tbY": 7.049},
    "ħ": {"tbX": 1.247},
    "ʕ": {"tbX": 1.284},
    "ɕ": {"ttY": 9.435},
    "ʑ": {"ttY": 9.42}
  },
  "female": {
    "ɸ": {"lipAp": 0.033},
    "β": {"lipAp": 0.042},
    "f": {"lipAp": 0.013},
    "v": {"lipAp": 0.028},
    "θ": {"ttY": 8.242},
    "ð": {"ttY": 8.208},
    "s": {"ttY": 9.117},
    "z": {"ttY": 9.104},
    "ʃ": {"ttY": 9.521},
    "ʒ": {"ttY": 9.505},
    "ʂ": {"ttY": 9.738},
    "ʐ": {"ttY": 9.727},
    "ç": {"tbY": 7.985},
    "ʝ": {"tbY": 7.973},
    "x": {"tbY": 7.43},
    "ɣ": {"tbY": 7.417},
    "χ": {"tbY": 7.122},
    "ʁ": {"tbY": 7.11},
    "ħ": {"tbX": 1.185},
    "ʕ": {"tbX": 1.22},
    "ɕ": {"ttY": 9.447},
    "ʑ": {"ttY": 9.434}
  },
  "child": {
    "ɸ": {"lipAp": 0.038},
    "β": {"lipAp": 0.048},
    "f": {"lipAp": 0.006},
    "v": {"lipAp": 0.02},
    "θ": {"ttY": 8.269},
    "ð": {"ttY": 8.244},
    "s": {"ttY": 9.126},
    "z": {"ttY": 9.114},
    "ʃ": {"ttY": 9.538},
    "ʒ": {"ttY": 9.524},
    "ʂ": {"ttY": 9.75},
    "ʐ": {"ttY": 9.739},
    "ç": {"tbY": 8.043},
    "ʝ": {"tbY": 8.032},
    "x": {"tbY": 7.499},
    "ɣ": {"tbY": 7.487},
    "χ": {"tbY": 7.187},
    "ʁ": {"tbY": 7.176},
    "ħ": {"tbX": 1.106},
    "ʕ": {"tbX": 1.138},
    "ɕ": {"ttY": 9.464},
    "ʑ": {"ttY": 9.452}
  }
}
)json";

} // namespace vocalith::inventory
