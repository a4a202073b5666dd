// The koi pond: the fish strips drawn into a square texture in pond coordinates (the pond's unit
// square fills it), then one full-view pass shades the water, raises the ripples' rings and
// refracts the fish texture through their slopes.

// @function koi_fish_v vertex
// KoiVertex: position (pond), along, side.
layout(std430, VERTEX_BUFFER(0)) readonly buffer KoiVertices { vec4 koiVertices[]; };
out vec2 vPart; // along, side
void main() {
    vec4 v = koiVertices[gl_VertexID]; // the draw's first vertex is included in the index
    vPart = v.zw;
    gl_Position = vec4(v.x * 2.0 - 1.0, 1.0 - v.y * 2.0, 0.0, 1.0);
}

// @function koi_fish_f fragment
in vec2 vPart;
layout(location = 0) out vec4 outColor;
layout(std140, FRAGMENT_BUFFER(2)) uniform KoiDrawInfo { uint fishIndex; uint kind; float shade; uint drawReserved; };
layout(std140, FRAGMENT_BUFFER(3)) uniform KoiFishU {
    vec4 bodyColor; vec4 orangeColor; vec4 blackColor; vec4 finColor;
    float patchesOn; float fishReserved0; float fishReserved1; float fishReserved2;
};
// Per fish four (t, lat, tR, latR) slots; latR < 0 marks a black patch, tR = 0 an empty slot.
layout(std140, FRAGMENT_BUFFER(4)) uniform KoiPatches { vec4 patches[20]; };
void main() {
    float along = vPart.x;
    float side = vPart.y;
    // Soft edges across every strip.
    float edge = 1.0 - smoothstep(0.6, 1.0, abs(side));
    if (kind == 0u) {
        vec3 c = bodyColor.rgb;
        if (patchesOn > 0.5) {
            for (int s = 0; s < 4; ++s) {
                vec4 p = patches[int(fishIndex) * 4 + s];
                if (p.z <= 0.0) continue;
                vec2 q = vec2((along - p.x) / p.z, (side - p.y) / abs(p.w));
                float inside = 1.0 - smoothstep(0.7, 1.0, dot(q, q));
                c = mix(c, p.w < 0.0 ? blackColor.rgb : orangeColor.rgb, inside);
            }
        }
        // A rounded back: lighter along the spine than at the flanks.
        c *= 0.72 + 0.28 * (1.0 - side * side);
        outColor = vec4(c * shade, edge);
    } else {
        // Fins and tail: the fin colour, translucent, thinning toward their far ends.
        float a = shade * edge * (1.0 - 0.5 * along);
        outColor = vec4(finColor.rgb, a);
    }
}

// @function koi_present_v vertex
// The ripple records are bound for the fragment stage; the layer's binding points are shared by
// both stages, so the vertex stage reads them too and finds the live ones once per draw instead
// of once per pixel.
struct KoiRipple { vec2 center; float birth; float amp; };
layout(std140, FRAGMENT_BUFFER(1)) uniform KoiRipples { KoiRipple ripples[24]; };
layout(std140, FRAGMENT_BUFFER(0)) uniform KoiPresentU {
    vec2 viewScale; float time; float rippleSpeed; float rippleLife; float rippleWidth; vec2 rotation;
    vec4 deep; vec4 lift; float refractGain; uint rippleCount; float crestGain; float troughGain;
};
out vec2 vUV;
flat out uint vLive;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
    uint live = 0u;
    uint count = min(rippleCount, 24u);
    for (uint i = 0u; i < count; ++i) {
        float age = time - ripples[i].birth;
        if (age >= 0.0 && age < rippleLife && ripples[i].amp > 0.0) live |= 1u << i;
    }
    vLive = live;
}

// @function koi_present_f fragment
in vec2 vUV;
flat in uint vLive;
layout(location = 0) out vec4 outColor;
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D fishTexture;
struct KoiRipple { vec2 center; float birth; float amp; };
layout(std140, FRAGMENT_BUFFER(1)) uniform KoiRipples { KoiRipple ripples[24]; };
layout(std140, FRAGMENT_BUFFER(0)) uniform KoiPresentU {
    vec2 viewScale; float time; float rippleSpeed; float rippleLife; float rippleWidth; vec2 rotation;
    vec4 deep; vec4 lift; float refractGain; uint rippleCount; float crestGain; float troughGain;
};
// The ring's profile spans this many ring widths either side of its radius.
const float kRingReach = 2.0;
// How far the water's slope bends the view of the fish, per unit of the ring's slope.
const float kRefractReach = 6.0;
void main() {
    vec2 pond = 0.5 + (vUV - 0.5) * viewScale;
    // The water darkens from its lit corner to the deep one along the rotated axis.
    float across = dot(pond - 0.5, vec2(rotation.y, rotation.x));
    vec3 water = mix(deep.rgb, lift.rgb, clamp01(0.5 + 1.1 * across));

    // Only the live ripples (found by the vertex stage) are shaped, each by a polynomial ring: a
    // crest on the radius between two troughs, zero beyond kRingReach widths. Polynomials rather
    // than exp and cos keep a software rasteriser's per-pixel cost low.
    float height = 0.0;
    vec2 slope = vec2(0.0);
    float toS = 1.0 / (rippleWidth * kRingReach);
    uint live = vLive;
    while (live != 0u) {
        int i = findLSB(live);
        live &= live - 1u;
        float age = time - ripples[i].birth;
        vec2 d = pond - ripples[i].center;
        float inv = inversesqrt(max(dot(d, d), 1e-12));
        float dist = dot(d, d) * inv;
        float s = (dist - age * rippleSpeed) * toS;
        // Beyond the ring's band nothing is shaped; blocks of pixels that all miss it skip the rest.
        if (abs(s) >= 1.0) continue;
        float q = s * s;
        float fade = 1.0 - age / rippleLife;
        float a = ripples[i].amp * fade * fade;
        float w = 1.0 - q;
        float w2 = w * w;
        height += a * w2 * w * (1.0 - 4.0 * q);
        // d/ds of (1 - s²)³(1 - 4s²), along the ring's outward normal.
        slope += (a * 2.0 * s * w2 * (16.0 * q - 7.0) * inv) * d;
    }

    vec4 fish = texture(fishTexture, pond + slope * refractGain * kRefractReach);
    vec3 c = water * (1.0 - fish.a) + fish.rgb;
    c += vec3(crestGain * max(height, 0.0));
    c -= vec3(troughGain * max(-height, 0.0));
    outColor = vec4(max(c, vec3(0.0)), 1.0);
}
