// The spectrograph: a ring texture of 256 columns of compressed magnitudes (row 0 the lowest bin),
// shown with the newest column at the right edge and older ones scrolling left, low frequencies
// at the bottom. Ripples from notes and the pointer bend the image around them and brighten
// their crests.

// @function spectro_v vertex
// The ripples are read here, once per vertex, and reach every pixel as flat inputs: on llvmpipe
// that made the whole frame about a quarter faster than indexing the uniform array per pixel.
// The fragment stage reads only the live ones.
// The stages keep their own block names: a block of one name in both would have to share one
// binding.
layout(std140, FRAGMENT_BUFFER(0)) uniform SpectroVertexU {
    uint vWriteCol;
    uint vCols;
    uint vBins;
    float vTime;
    float vAspect;
    uint vRippleCount;
    uint vZero0;
    uint vZero1;
};
layout(std140, FRAGMENT_BUFFER(1)) uniform SpectroVertexRipples { vec4 vertexRipples[12]; };
out vec2 vUV;
flat out vec4 vRipples[12];
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
    for (int i = 0; i < 12; ++i) vRipples[i] = vertexRipples[i];
}

// @function spectro_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D ring;
layout(std140, FRAGMENT_BUFFER(0)) uniform SpectroU {
    uint writeCol;
    uint cols;
    uint bins;
    float time;
    float aspect;
    uint rippleCount;
    uint zero0;
    uint zero1;
};
in vec2 vUV;
// uv, age, amp per ripple.
flat in vec4 vRipples[12];
layout(location = 0) out vec4 outColor;

// Night blue through violet and ember to a pale yellow.
vec3 palette(float v) {
    vec3 c0 = vec3(0.02, 0.025, 0.06);
    vec3 c1 = vec3(0.22, 0.07, 0.42);
    vec3 c2 = vec3(0.86, 0.27, 0.22);
    vec3 c3 = vec3(1.0, 0.86, 0.48);
    vec3 c = mix(c0, c1, smoothstep(0.0, 0.35, v));
    c = mix(c, c2, smoothstep(0.3, 0.7, v));
    return mix(c, c3, smoothstep(0.65, 1.0, v));
}

void main() {
    vec2 uv = vUV;
    vec2 offset = vec2(0.0);
    float crest = 0.0;
    // Each ring is shaped with a polynomial (no sine or exponential per pixel and ripple), and
    // pixels off its band skip it after one comparison of squared distances: a software
    // rasteriser runs every ripple for every pixel, and whole blocks off the band skip the rest.
    for (int i = 0; i < 12; ++i) {
        if (i >= int(rippleCount)) break;
        vec4 r = vRipples[i];
        vec2 d = (uv - r.xy) * vec2(aspect, 1.0);
        float d2 = dot(d, d);
        float radius = 0.05 + r.z * 0.32;
        float inner = max(radius - 0.05, 0.0);
        if (d2 <= inner * inner || d2 >= (radius + 0.05) * (radius + 0.05)) continue;
        float inv = inversesqrt(max(d2, 1e-8));
        float x = (d2 * inv - radius) * 20.0;
        float w = 1.0 - x * x;
        float fade = r.w * (1.0 - r.z * (1.0 / 1.3));
        float wave = x * w * w * fade * 2.6;
        offset += d * (inv * wave * 0.02);
        crest += w * w * fade * (0.5 + 0.5 * x);
    }
    offset /= vec2(aspect, 1.0);
    uv += offset;
    float fcols = float(cols);
    float s = (float(writeCol) + 0.5 - (1.0 - uv.x) * (fcols - 1.0)) / fcols;
    // More rows for the lower bins, where the notes sit.
    float t = pow(clamp(1.0 - uv.y, 0.0, 1.0), 1.6);
    // An explicit level: implicit derivatives after the ripples' divergent loop cost a software
    // rasteriser more than the whole rest of the pass (the ring has no mipmaps anyway).
    float v = textureLod(ring, vec2(s, t), 0.0).r;
    vec3 c = palette(v) + vec3(0.45, 0.75, 1.0) * crest;
    outColor = vec4(c, 1.0);
}
