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
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function koi_present_f fragment
in vec2 vUV;
layout(location = 0) out vec4 outColor;
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D fishTexture;
struct KoiRipple { vec2 center; float birth; float amp; };
layout(std140, FRAGMENT_BUFFER(1)) uniform KoiRipples { KoiRipple ripples[24]; };
layout(std140, FRAGMENT_BUFFER(0)) uniform KoiPresentU {
    vec2 viewScale; float time; float rippleSpeed; float rippleLife; float rippleWidth; vec2 rotation;
    vec4 deep; vec4 lift; float refractGain; uint rippleCount; float crestGain; float troughGain;
};
// How far the water's slope bends the view of the fish, per unit of the ring's normalised slope.
const float kRefractReach = 6.0;
const float kRingCycles = 2.4;
void main() {
    vec2 pond = 0.5 + (vUV - 0.5) * viewScale;
    // The water darkens from its lit corner to the deep one along the rotated axis.
    float across = dot(pond - 0.5, vec2(rotation.y, rotation.x));
    vec3 water = mix(deep.rgb, lift.rgb, clamp01(0.5 + 1.1 * across));

    // The live ripples are found first with two reads each, so dead records cost next to nothing;
    // the ring's shape is computed only for those.
    uint live = 0u;
    uint count = min(rippleCount, 24u);
    for (uint i = 0u; i < count; ++i) {
        float age = time - ripples[i].birth;
        if (age >= 0.0 && age < rippleLife && ripples[i].amp > 0.0) live |= 1u << i;
    }
    float height = 0.0;
    vec2 slope = vec2(0.0);
    while (live != 0u) {
        int i = findLSB(live);
        live &= live - 1u;
        float age = time - ripples[i].birth;
        vec2 d = pond - ripples[i].center;
        float dist = length(d);
        float x = (dist - age * rippleSpeed) / rippleWidth;
        float fade = 1.0 - age / rippleLife;
        float env = ripples[i].amp * fade * fade * exp(-x * x);
        float phase = kRingCycles * x;
        height += env * cos(phase);
        // d/dx of exp(-x²)·cos(kx), along the ring's outward normal.
        float dh = env * (-2.0 * x * cos(phase) - kRingCycles * sin(phase));
        slope += dist > 1e-5 ? dh * (d / dist) : vec2(0.0);
    }

    vec4 fish = texture(fishTexture, pond + slope * refractGain * kRefractReach);
    vec3 c = water * (1.0 - fish.a) + fish.rgb;
    c += vec3(crestGain * max(height, 0.0));
    c -= vec3(troughGain * max(-height, 0.0));
    outColor = vec4(max(c, vec3(0.0)), 1.0);
}
