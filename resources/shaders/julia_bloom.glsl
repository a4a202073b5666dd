// The Julia bloom skin: the escape-time field of z <- z^2 + c over a square of the plane, coloured
// from an OKLab palette (converted to linear RGB here), folded into a long-exposure accumulation,
// and shown rotating and gently zooming. Field and accumulation hold linear light; the field pass
// folds the field into the accumulation and keeps their weighted sum in the field texture, which
// the present pass blurs, tone-maps and encodes for the display.

// @function julia_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function julia_field_f fragment
// The escape-time field of this frame, folded at once into the long exposure: each texel reads
// the accumulation so far, writes the next one (output 1) and writes what the present shows of
// it, the field plus the weighted accumulation, into the field texture (output 0). The present's
// blur taps are bilinear, so blurring this one sum equals blurring field and accumulation apart,
// at half the taps per pixel; and the field never makes a trip through a texture of its own.
// The field's record, then the accumulation's and the present's (whose gain weights the sum),
// sent as one.
layout(std140, FRAGMENT_BUFFER(0)) uniform JuliaFrameU {
    vec2 c; float iterations; float escapeRadius2;
    float planeHalfWidth; float exposure; float glowFalloff; float rampSpanIter;
    vec4 stopNear; vec4 stopMid; vec4 stopHigh; vec4 stopPeak; vec4 interior; vec4 glow;
    float keep; float deposit; float ceiling; float accumZero;
    vec2 aspectScale; vec2 rotation; float zoom; float accumGain; float blurRadius; float presentZero;
};
layout(FRAGMENT_TEXTURE(1)) uniform sampler2D previous; // the accumulation so far, same size
in vec2 vUV;
layout(location = 0) out vec4 outLook;
layout(location = 1) out vec4 outAccum;

// The published OKLab to linear sRGB conversion.
vec3 oklabToLinear(vec3 lab) {
    float l = lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z;
    float m = lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z;
    float s = lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return max(vec3(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                    -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                    -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s),
               vec3(0.0));
}

// The four stops spread evenly over 0..1, blended in OKLab.
vec3 ramp(float t) {
    vec3 a = stopNear.xyz, b = stopMid.xyz, d = stopHigh.xyz, e = stopPeak.xyz;
    if (t < 1.0 / 3.0) return mix(a, b, t * 3.0);
    if (t < 2.0 / 3.0) return mix(b, d, t * 3.0 - 1.0);
    return mix(d, e, t * 3.0 - 2.0);
}

void main() {
    // y up in the plane, as the set is usually drawn.
    vec2 z = (vec2(vUV.x, 1.0 - vUV.y) * 2.0 - 1.0) * planeHalfWidth;
    int limit = int(iterations);
    float trap = 1e9; // the orbit's closest approach to the origin
    float r2 = dot(z, z);
    int i = 0;
    for (; i < limit; ++i) {
        if (r2 > escapeRadius2) break;
        z = vec2(z.x * z.x - z.y * z.y, 2.0 * z.x * z.y) + c;
        r2 = dot(z, z);
        trap = min(trap, r2);
    }
    vec3 lab;
    float glowWeight = exp(-glowFalloff * sqrt(trap));
    if (i >= limit) {
        lab = mix(interior.xyz, glow.xyz, 0.6 * glowWeight);
    } else {
        // A smooth count: the fraction the last step overshot the escape radius.
        float nu = float(i) + 1.0 - log2(max(log(r2) / log(escapeRadius2), 1e-6));
        float t = clamp(nu / rampSpanIter, 0.0, 1.0);
        lab = mix(ramp(t), glow.xyz, 0.35 * glowWeight * t);
    }
    vec3 field = oklabToLinear(lab) * exposure;
    vec3 kept = min(texelFetch(previous, ivec2(gl_FragCoord.xy), 0).rgb * keep + field * deposit, vec3(ceiling));
    outAccum = vec4(kept, 1.0);
    outLook = vec4(field + kept * accumGain, 1.0);
}

// @function julia_present_v vertex
// The full-screen triangle, carrying the two blur taps' texture coordinates: the view's turn, zoom
// and aspect scale are affine in the pixel's place, so working them out at the three corners and
// interpolating gives every pixel the coordinates it would compute itself, with no arithmetic per
// pixel. The present's record is read where its fragments read it.
layout(std140, FRAGMENT_BUFFER(0)) uniform JuliaPresentU {
    vec2 aspectScale; vec2 rotation; float zoom; float accumGain; float blurRadius; float zero;
};
out vec2 vTapA;
out vec2 vTapB;
void main() {
    vec2 corner;
    gl_Position = fullScreenTriangle(gl_VertexID, corner);
    // The square texture fills the view's longer side; rotation and zoom turn about the centre.
    vec2 q = (corner - 0.5) * aspectScale;
    q = vec2(rotation.y * q.x - rotation.x * q.y, rotation.x * q.x + rotation.y * q.y) / max(zoom, 1e-3);
    vec2 uv = q + 0.5;
    // The small blur: two bilinear taps half the radius either way along a diagonal.
    vec2 o = 0.5 * vec2(blurRadius, -blurRadius);
    vTapA = uv + o;
    vTapB = uv - o;
}

// @function julia_present_f fragment
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D look; // field + accumulation x gain (julia_field_f)
in vec2 vTapA;
in vec2 vTapB;
layout(location = 0) out vec4 outColor;
void main() {
    vec3 c = 0.5 * (texture(look, vTapA).rgb + texture(look, vTapB).rgb);
    c = 1.0 - exp(-c * 1.6);
    outColor = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
}
