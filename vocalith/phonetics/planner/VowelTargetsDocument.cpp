// The built-in document vowelTargets.generated.json, compiled in as text.
#include <string_view>

namespace vocalith::planner {

// Holds the vowel targets as JSON text, which the vowel lookups parse at first use. It has three
// bodies, each with the same 22 symbols, and every entry has an "artic" object of eleven numbers.
// The male "i" also has "formants", "target" and "err", of which the parser reads only "formants".
// The extern declaration has to stay ahead of the definition: a const at namespace scope is
// otherwise private to its source file, and the code that declares it elsewhere would not link.
extern const std::string_view kVowelTargetsDocument;
// The raw string ends only at its closing delimiter with the json tag, so quotes inside need no
// escaping. The content must remain strict JSON, since the parser's default settings reject
// comments and trailing commas. Symbols are compared byte for byte, so the encoding of the IPA
// keys must match the one callers use. Only the "ɝ" entries have a curl above 0.05; elsewhere it
// is at most 0.003, so the ttX and ttY values of the other vowels never reach a patch. The male
// body also serves as the fallback, so a symbol removed there loses it for the others.
const std::string_view kVowelTargetsDocument = R"json({
  "male": {
    "i": {
      "artic": {"tbX": 3.683, "tbY": 7.739, "jaw": 0.413, "lipAp": 1.046, "lipProt": 0, "lipWidth": 1, "root": 0.514, "larynx": 0.798, "ttX": 6.545, "ttY": 7.288, "ttCurl": 0},
      "formants": [337, 2225, 2901, 3909],
      "target": [342, 2322, 3000],
      "err": [-1.6, -4.2, -3.3]
    },
    "ɪ": {
      "artic": {"tbX": 3.637, "tbY": 7.419, "jaw": 0.575, "lipAp": 1.154, "lipProt": 0, "lipWidth": 1, "root": -0.001, "larynx": 0.357, "ttX": 6.472, "ttY": 7.032, "ttCurl": 0}
    },
    "e": {
      "artic": {"tbX": 3.6, "tbY": 7.236, "jaw": 0.745, "lipAp": 1.315, "lipProt": 0, "lipWidth": 1, "root": 0.269, "larynx": 0.506, "ttX": 6.396, "ttY": 6.817, "ttCurl": 0}
    },
    "ɛ": {
      "artic": {"tbX": 3.403, "tbY": 6.556, "jaw": 1.041, "lipAp": 1.519, "lipProt": 0, "lipWidth": 1, "root": 0.048, "larynx": 0.379, "ttX": 6.218, "ttY": 6.32, "ttCurl": 0}
    },
    "æ": {
      "artic": {"tbX": 3.373, "tbY": 6.016, "jaw": 1.516, "lipAp": 1.875, "lipProt": 0, "lipWidth": 1, "root": -0.16, "larynx": 0.328, "ttX": 6.002, "ttY": 5.726, "ttCurl": 0.002}
    },
    "a": {
      "artic": {"tbX": 2.292, "tbY": 5.667, "jaw": 1.649, "lipAp": 2, "lipProt": 0, "lipWidth": 1, "root": -0.373, "larynx": 0.37, "ttX": 5.617, "ttY": 5.487, "ttCurl": 0}
    },
    "ɑ": {
      "artic": {"tbX": 2.022, "tbY": 5.692, "jaw": 1.685, "lipAp": 2, "lipProt": 0, "lipWidth": 1, "root": -0.354, "larynx": 0.217, "ttX": 5.519, "ttY": 5.466, "ttCurl": 0}
    },
    "ɒ": {
      "artic": {"tbX": 1.365, "tbY": 5.824, "jaw": 1.534, "lipAp": 0.965, "lipProt": 0.349, "lipWidth": 0.483, "root": -0.221, "larynx": -0.047, "ttX": 5.392, "ttY": 5.64, "ttCurl": 0}
    },
    "ɔ": {
      "artic": {"tbX": 1.501, "tbY": 6.115, "jaw": 1.182, "lipAp": 0.844, "lipProt": 0.31, "lipWidth": 0.539, "root": -0.328, "larynx": 0.175, "ttX": 5.588, "ttY": 6.043, "ttCurl": 0}
    },
    "o": {
      "artic": {"tbX": 1.519, "tbY": 6.592, "jaw": 0.668, "lipAp": 0.405, "lipProt": 0.597, "lipWidth": 0.027, "root": 0.227, "larynx": 0.061, "ttX": 5.801, "ttY": 6.66, "ttCurl": 0}
    },
    "ʊ": {
      "artic": {"tbX": 2.317, "tbY": 7.139, "jaw": 0.516, "lipAp": 0.44, "lipProt": 1.228, "lipWidth": 0.199, "root": 0.478, "larynx": 0.425, "ttX": 6.098, "ttY": 6.987, "ttCurl": 0}
    },
    "u": {
      "artic": {"tbX": 2.419, "tbY": 7.428, "jaw": 0.203, "lipAp": 0.291, "lipProt": 1.4, "lipWidth": 0.065, "root": 0.402, "larynx": 0.252, "ttX": 6.239, "ttY": 7.369, "ttCurl": 0}
    },
    "ʌ": {
      "artic": {"tbX": 1.955, "tbY": 6.23, "jaw": 1.022, "lipAp": 0.76, "lipProt": 0, "lipWidth": 0.607, "root": 0.212, "larynx": 0.053, "ttX": 5.791, "ttY": 6.227, "ttCurl": 0.002}
    },
    "ə": {
      "artic": {"tbX": 2.944, "tbY": 6.685, "jaw": 0.505, "lipAp": 0.323, "lipProt": 0.352, "lipWidth": 0.533, "root": 0.421, "larynx": 0.149, "ttX": 6.29, "ttY": 6.837, "ttCurl": 0}
    },
    "ɐ": {
      "artic": {"tbX": 2.374, "tbY": 6.055, "jaw": 1.394, "lipAp": 1.042, "lipProt": 0, "lipWidth": 0.722, "root": 0.136, "larynx": -0.013, "ttX": 5.757, "ttY": 5.841, "ttCurl": 0.001}
    },
    "ɝ": {
      "artic": {"tbX": 2.727, "tbY": 7.285, "jaw": 0.976, "lipAp": 0.654, "lipProt": 0.592, "lipWidth": 0.347, "root": -0.9, "larynx": -0.921, "ttX": 5.642, "ttY": 8.632, "ttCurl": 1}
    },
    "y": {
      "artic": {"tbX": 3.478, "tbY": 7.838, "jaw": 0.202, "lipAp": 0.3, "lipProt": 1.397, "lipWidth": 0.3, "root": 0.038, "larynx": 0.038, "ttX": 6.557, "ttY": 7.512, "ttCurl": 0}
    },
    "ø": {
      "artic": {"tbX": 3.45, "tbY": 7.301, "jaw": 0.625, "lipAp": 0.334, "lipProt": 0.599, "lipWidth": 0.001, "root": 0.16, "larynx": 0.088, "ttX": 6.397, "ttY": 6.947, "ttCurl": 0}
    },
    "œ": {
      "artic": {"tbX": 3.01, "tbY": 6.638, "jaw": 1.036, "lipAp": 0.687, "lipProt": 0.629, "lipWidth": 0.303, "root": 0.106, "larynx": 0.075, "ttX": 6.103, "ttY": 6.353, "ttCurl": 0}
    },
    "ɨ": {
      "artic": {"tbX": 2.941, "tbY": 7.71, "jaw": 0.184, "lipAp": 0.2, "lipProt": 0.003, "lipWidth": 1, "root": 0.663, "larynx": 0.243, "ttX": 6.4, "ttY": 7.491, "ttCurl": 0.003}
    },
    "ɯ": {
      "artic": {"tbX": 2.715, "tbY": 7.625, "jaw": 0.176, "lipAp": 0.187, "lipProt": 0.348, "lipWidth": 0.55, "root": 0.784, "larynx": 0.284, "ttX": 6.337, "ttY": 7.463, "ttCurl": 0}
    },
    "ɤ": {
      "artic": {"tbX": 2.259, "tbY": 7.251, "jaw": 0.638, "lipAp": 0.467, "lipProt": 0.351, "lipWidth": 0.545, "root": 0.64, "larynx": 0.382, "ttX": 6.035, "ttY": 6.918, "ttCurl": 0}
    }
  },
  "female": {
    "i": {
      "artic": {"tbX": 3.754, "tbY": 7.647, "jaw": 0.459, "lipAp": 1.092, "lipProt": 0, "lipWidth": 1, "root": 0.295, "larynx": 1.016, "ttX": 6.55, "ttY": 7.215, "ttCurl": 0}
    },
    "ɪ": {
      "artic": {"tbX": 3.647, "tbY": 7.421, "jaw": 0.567, "lipAp": 1.147, "lipProt": 0, "lipWidth": 1, "root": 0.077, "larynx": 0.196, "ttX": 6.478, "ttY": 7.039, "ttCurl": 0}
    },
    "e": {
      "artic": {"tbX": 3.593, "tbY": 7.368, "jaw": 0.8, "lipAp": 1.369, "lipProt": 0, "lipWidth": 1, "root": 0.08, "larynx": 0.853, "ttX": 6.372, "ttY": 6.815, "ttCurl": 0}
    },
    "ɛ": {
      "artic": {"tbX": 3.1, "tbY": 6.484, "jaw": 1.181, "lipAp": 1.642, "lipProt": 0, "lipWidth": 1, "root": -0.105, "larynx": 0.773, "ttX": 6.068, "ttY": 6.173, "ttCurl": 0}
    },
    "æ": {
      "artic": {"tbX": 3.712, "tbY": 6.328, "jaw": 1.483, "lipAp": 1.851, "lipProt": 0, "lipWidth": 1, "root": -0.094, "larynx": 0.854, "ttX": 6.119, "ttY": 5.86, "ttCurl": 0}
    },
    "a": {
      "artic": {"tbX": 2.191, "tbY": 5.739, "jaw": 1.637, "lipAp": 2, "lipProt": 0, "lipWidth": 1, "root": -0.407, "larynx": 0.641, "ttX": 5.592, "ttY": 5.523, "ttCurl": 0}
    },
    "ɑ": {
      "artic": {"tbX": 1.847, "tbY": 5.832, "jaw": 1.682, "lipAp": 2, "lipProt": 0, "lipWidth": 1, "root": -0.665, "larynx": 0.523, "ttX": 5.468, "ttY": 5.517, "ttCurl": 0}
    },
    "ɒ": {
      "artic": {"tbX": 1.33, "tbY": 5.889, "jaw": 1.51, "lipAp": 1.002, "lipProt": 0.323, "lipWidth": 0.525, "root": -0.255, "larynx": -0.007, "ttX": 5.392, "ttY": 5.683, "ttCurl": 0}
    },
    "ɔ": {
      "artic": {"tbX": 1.397, "tbY": 6.219, "jaw": 1.256, "lipAp": 0.904, "lipProt": 0.281, "lipWidth": 0.59, "root": -0.619, "larynx": 0.254, "ttX": 5.525, "ttY": 6.015, "ttCurl": 0}
    },
    "o": {
      "artic": {"tbX": 1.827, "tbY": 7.11, "jaw": 0.966, "lipAp": 0.288, "lipProt": 1.4, "lipWidth": 0.304, "root": 0.221, "larynx": 0.46, "ttX": 5.776, "ttY": 6.579, "ttCurl": 0}
    },
    "ʊ": {
      "artic": {"tbX": 2.314, "tbY": 7.268, "jaw": 0.573, "lipAp": 0.371, "lipProt": 1.4, "lipWidth": 0.301, "root": 0.255, "larynx": 0.382, "ttX": 6.076, "ttY": 6.981, "ttCurl": 0}
    },
    "u": {
      "artic": {"tbX": 2.243, "tbY": 7.381, "jaw": 0.266, "lipAp": 0.187, "lipProt": 1.4, "lipWidth": 0.301, "root": 0.205, "larynx": 0.24, "ttX": 6.164, "ttY": 7.296, "ttCurl": 0}
    },
    "ʌ": {
      "artic": {"tbX": 1.87, "tbY": 6.262, "jaw": 1.067, "lipAp": 0.985, "lipProt": 0, "lipWidth": 1, "root": 0.196, "larynx": 0.087, "ttX": 5.747, "ttY": 6.198, "ttCurl": 0.002}
    },
    "ə": {
      "artic": {"tbX": 2.996, "tbY": 6.841, "jaw": 0.818, "lipAp": 0.599, "lipProt": 0.351, "lipWidth": 0.544, "root": 0.279, "larynx": 0.14, "ttX": 6.186, "ttY": 6.614, "ttCurl": 0}
    },
    "ɐ": {
      "artic": {"tbX": 2.369, "tbY": 6.131, "jaw": 1.408, "lipAp": 1.232, "lipProt": 0, "lipWidth": 1, "root": 0.112, "larynx": 0.009, "ttX": 5.75, "ttY": 5.854, "ttCurl": 0}
    },
    "ɝ": {
      "artic": {"tbX": 2.581, "tbY": 7.338, "jaw": 0.694, "lipAp": 0.657, "lipProt": 0.59, "lipWidth": 0.349, "root": -0.9, "larynx": -0.832, "ttX": 5.71, "ttY": 8.898, "ttCurl": 1}
    },
    "y": {
      "artic": {"tbX": 3.481, "tbY": 7.85, "jaw": 0.228, "lipAp": 0.301, "lipProt": 0.6, "lipWidth": 0.301, "root": -0.26, "larynx": -0.123, "ttX": 6.549, "ttY": 7.494, "ttCurl": 0}
    },
    "ø": {
      "artic": {"tbX": 3.455, "tbY": 7.417, "jaw": 0.651, "lipAp": 0.51, "lipProt": 1.215, "lipWidth": 0.3, "root": -0.033, "larynx": -0.029, "ttX": 6.389, "ttY": 6.963, "ttCurl": 0}
    },
    "œ": {
      "artic": {"tbX": 3.051, "tbY": 6.641, "jaw": 1.015, "lipAp": 0.75, "lipProt": 0.575, "lipWidth": 0.381, "root": -0.228, "larynx": 0.162, "ttX": 6.124, "ttY": 6.372, "ttCurl": 0}
    },
    "ɨ": {
      "artic": {"tbX": 2.866, "tbY": 7.731, "jaw": 0.195, "lipAp": 0.568, "lipProt": 0.35, "lipWidth": 1, "root": 0.337, "larynx": 0.172, "ttX": 6.376, "ttY": 7.482, "ttCurl": 0}
    },
    "ɯ": {
      "artic": {"tbX": 2.65, "tbY": 7.646, "jaw": 0.185, "lipAp": 0.368, "lipProt": 0.061, "lipWidth": 0.602, "root": 0.352, "larynx": 0.19, "ttX": 6.314, "ttY": 7.462, "ttCurl": 0}
    },
    "ɤ": {
      "artic": {"tbX": 2.318, "tbY": 7.294, "jaw": 0.692, "lipAp": 0.518, "lipProt": 0, "lipWidth": 0.911, "root": 0.428, "larynx": 0.274, "ttX": 6.032, "ttY": 6.886, "ttCurl": 0.001}
    }
  },
  "child": {
    "i": {
      "artic": {"tbX": 3.719, "tbY": 7.754, "jaw": 0.096, "lipAp": 0.386, "lipProt": 0.004, "lipWidth": 0.655, "root": 0.095, "larynx": -0.001, "ttX": 6.664, "ttY": 7.581, "ttCurl": 0.001}
    },
    "ɪ": {
      "artic": {"tbX": 3.381, "tbY": 7.692, "jaw": 0.489, "lipAp": 0.366, "lipProt": 0.001, "lipWidth": 0.55, "root": 0.005, "larynx": -0.025, "ttX": 6.427, "ttY": 7.204, "ttCurl": 0}
    },
    "e": {
      "artic": {"tbX": 3.477, "tbY": 7.552, "jaw": 0.676, "lipAp": 0.717, "lipProt": 0.351, "lipWidth": 0.55, "root": -0.219, "larynx": -0.14, "ttX": 6.386, "ttY": 6.989, "ttCurl": 0}
    },
    "ɛ": {
      "artic": {"tbX": 3.101, "tbY": 6.836, "jaw": 1.071, "lipAp": 1.177, "lipProt": 0.355, "lipWidth": 0.548, "root": -0.339, "larynx": -0.168, "ttX": 6.115, "ttY": 6.391, "ttCurl": 0}
    },
    "æ": {
      "artic": {"tbX": 3.496, "tbY": 6.678, "jaw": 1.367, "lipAp": 1.601, "lipProt": 0.356, "lipWidth": 0.548, "root": -0.534, "larynx": -0.23, "ttX": 6.106, "ttY": 6.08, "ttCurl": 0}
    },
    "a": {
      "artic": {"tbX": 2.008, "tbY": 6.239, "jaw": 1.816, "lipAp": 2, "lipProt": 0.042, "lipWidth": 1, "root": -0.753, "larynx": -0.092, "ttX": 5.452, "ttY": 5.547, "ttCurl": 0}
    },
    "ɑ": {
      "artic": {"tbX": 1.651, "tbY": 6.308, "jaw": 1.905, "lipAp": 2, "lipProt": 0.361, "lipWidth": 0.952, "root": -0.9, "larynx": -0.353, "ttX": 5.302, "ttY": 5.497, "ttCurl": 0}
    },
    "ɒ": {
      "artic": {"tbX": 1.2, "tbY": 6.233, "jaw": 1.785, "lipAp": 0.95, "lipProt": 1.286, "lipWidth": 0.486, "root": -0.151, "larynx": -0.253, "ttX": 5.225, "ttY": 5.571, "ttCurl": 0}
    },
    "ɔ": {
      "artic": {"tbX": 1.2, "tbY": 6.764, "jaw": 1.408, "lipAp": 0.762, "lipProt": 1.086, "lipWidth": 0.461, "root": -0.561, "larynx": -0.049, "ttX": 5.4, "ttY": 6.076, "ttCurl": 0}
    },
    "o": {
      "artic": {"tbX": 1.814, "tbY": 7.259, "jaw": 0.78, "lipAp": 0.131, "lipProt": 1.241, "lipWidth": 0.301, "root": -0.566, "larynx": -0.209, "ttX": 5.847, "ttY": 6.794, "ttCurl": 0}
    },
    "ʊ": {
      "artic": {"tbX": 2.338, "tbY": 7.482, "jaw": 0.498, "lipAp": 0.335, "lipProt": 0.6, "lipWidth": 0.279, "root": -0.498, "larynx": -0.249, "ttX": 6.111, "ttY": 7.122, "ttCurl": 0}
    },
    "u": {
      "artic": {"tbX": 2.324, "tbY": 7.563, "jaw": 0.162, "lipAp": 0.301, "lipProt": 0.637, "lipWidth": 0.054, "root": -0.646, "larynx": -0.327, "ttX": 6.224, "ttY": 7.453, "ttCurl": 0}
    },
    "ʌ": {
      "artic": {"tbX": 1.88, "tbY": 7.088, "jaw": 0.861, "lipAp": 0.569, "lipProt": 0.369, "lipWidth": 0.516, "root": -0.189, "larynx": -0.157, "ttX": 5.835, "ttY": 6.664, "ttCurl": 0}
    },
    "ə": {
      "artic": {"tbX": 2.698, "tbY": 7.382, "jaw": 0.804, "lipAp": 0.569, "lipProt": 0.359, "lipWidth": 0.535, "root": -0.503, "larynx": -0.379, "ttX": 6.102, "ttY": 6.817, "ttCurl": 0}
    },
    "ɐ": {
      "artic": {"tbX": 2.184, "tbY": 6.6, "jaw": 1.355, "lipAp": 0.981, "lipProt": 0.373, "lipWidth": 0.524, "root": -0.358, "larynx": -0.292, "ttX": 5.718, "ttY": 6.066, "ttCurl": 0.001}
    },
    "ɝ": {
      "artic": {"tbX": 1.859, "tbY": 7, "jaw": 0.05, "lipAp": 0.12, "lipProt": 1.4, "lipWidth": 0.214, "root": -0.9, "larynx": -1.288, "ttX": 5.722, "ttY": 9.357, "ttCurl": 1}
    },
    "y": {
      "artic": {"tbX": 3.543, "tbY": 7.972, "jaw": 0.242, "lipAp": 0.284, "lipProt": 1.4, "lipWidth": 0.301, "root": -0.9, "larynx": 0.121, "ttX": 6.562, "ttY": 7.524, "ttCurl": 0.001}
    },
    "ø": {
      "artic": {"tbX": 3.448, "tbY": 7.622, "jaw": 0.691, "lipAp": 0.253, "lipProt": 1.4, "lipWidth": 0.302, "root": -0.9, "larynx": -0.569, "ttX": 6.371, "ttY": 7, "ttCurl": 0}
    },
    "œ": {
      "artic": {"tbX": 2.95, "tbY": 7.017, "jaw": 1.143, "lipAp": 0.693, "lipProt": 1.143, "lipWidth": 0.316, "root": -0.9, "larynx": -0.432, "ttX": 6.039, "ttY": 6.394, "ttCurl": 0.001}
    },
    "ɨ": {
      "artic": {"tbX": 3.095, "tbY": 7.893, "jaw": 0.201, "lipAp": 0.172, "lipProt": 0, "lipWidth": 0.549, "root": -0.9, "larynx": 0.16, "ttX": 6.442, "ttY": 7.536, "ttCurl": 0.001}
    },
    "ɯ": {
      "artic": {"tbX": 2.712, "tbY": 7.767, "jaw": 0.155, "lipAp": 0.219, "lipProt": 0.353, "lipWidth": 0.55, "root": -0.561, "larynx": -0.427, "ttX": 6.343, "ttY": 7.533, "ttCurl": 0.001}
    },
    "ɤ": {
      "artic": {"tbX": 1.935, "tbY": 7.365, "jaw": 0.721, "lipAp": 0.838, "lipProt": 0.1, "lipWidth": 0.633, "root": -0.448, "larynx": -0.208, "ttX": 5.906, "ttY": 6.885, "ttCurl": 0}
    }
  }
}
)json";

} // namespace vocalith::planner
