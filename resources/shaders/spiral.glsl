// The spiral bloom (skin juliaSpiral): a Julia set z <- z^2 + c over the square plane, escaping points
// coloured through four OKLab stops over the ramp with a glow colour near the set, bounded points in
// the interior colour; the present turns, zooms and embosses it. The field texel keeps linear RGB in
// rgb and the smooth escape count in alpha (-1 where the point stays bounded).

// @function spiral_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function spiral_field_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform SpiralFieldU {
    vec2 c; float iterLimit; float bailout2;
    float planeHalfWidth; float exposure; float glowFalloff; float rampSpan;
    vec4 palette[6]; // near, mid, high, peak, interior, glow
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;
vec3 oklabToLinear(vec3 lab) {
    float l = lab.x + 0.3963377774 * lab.y + 0.2158037573 * lab.z;
    float m = lab.x - 0.1055613458 * lab.y - 0.0638541728 * lab.z;
    float s = lab.x - 0.0894841775 * lab.y - 1.2914855480 * lab.z;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return vec3(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}
vec3 ramp(float u) {
    float x = clamp(u, 0.0, 1.0) * 3.0;
    if (x < 1.0) return mix(palette[0].xyz, palette[1].xyz, x);
    if (x < 2.0) return mix(palette[1].xyz, palette[2].xyz, x - 1.0);
    return mix(palette[2].xyz, palette[3].xyz, x - 2.0);
}
void main() {
    float zx = (vUV.x - 0.5) * 2.0 * planeHalfWidth;
    float zy = (vUV.y - 0.5) * 2.0 * planeHalfWidth;
    int limit = int(iterLimit);
    float nu = -1.0;
    // Brent's cycle check: a point caught by the set's attracting cycle comes back to where it was
    // and will never escape, so the interior stops early instead of running to the limit.
    vec2 saved = vec2(zx, zy);
    int period = 8;
    for (int k = 0; k < limit; ++k) {
        float nx = zx * zx - zy * zy + c.x;
        float ny = 2.0 * zx * zy + c.y;
        zx = nx;
        zy = ny;
        float mag2 = zx * zx + zy * zy;
        if (mag2 > bailout2) {
            nu = float(k + 1) - log2(log(sqrt(mag2)));
            break;
        }
        vec2 d = vec2(zx, zy) - saved;
        if (dot(d, d) < 1e-12) break;
        if (k + 1 == period) {
            saved = vec2(zx, zy);
            period *= 2;
        }
    }
    vec3 colour;
    if (nu < 0.0) {
        colour = oklabToLinear(palette[4].xyz);
    } else {
        // The arms close to the set take many iterations: the ramp climbs towards them and the
        // glow gathers round them, falling off with glowFalloff.
        float u = clamp(nu / max(rampSpan, 1e-3), 0.0, 1.0);
        float t = sqrt(u);
        colour = oklabToLinear(ramp(t));
        colour += oklabToLinear(palette[5].xyz) * 0.6 * exp(-glowFalloff * (1.0 - t));
    }
    outColor = vec4(max(colour, vec3(0.0)) * exposure, nu);
}

// @function spiral_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform SpiralPresentU {
    vec2 aspectScale; float rotationSin; float rotationCos;
    float zoom; float emboss; vec2 texel;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
vec3 encodeSRGB(vec3 linear) {
    vec3 c = clamp(linear, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
float luma(vec3 c) {
    return dot(c, vec3(0.2126, 0.7152, 0.0722));
}
void main() {
    vec2 p = (vUV - 0.5) * aspectScale;
    p = vec2(p.x * rotationCos - p.y * rotationSin, p.x * rotationSin + p.y * rotationCos);
    vec2 uv = p / max(zoom, 1e-3) + 0.5;
    // Emboss: the picture's brightness as a relief lit from the upper left, from two taps one
    // texel either side (their mean is the colour, a touch softened).
    vec3 before = texture(field, uv - texel).rgb;
    vec3 after = texture(field, uv + texel).rgb;
    vec3 here = 0.5 * (before + after);
    float lit = luma(before) - luma(after);
    vec3 colour = here * (1.0 + 0.5 * emboss * lit) + vec3(0.25 * emboss * max(lit, 0.0));
    // A round porthole: the square field's edge never comes into sight as the picture turns.
    colour *= 1.0 - smoothstep(0.41, 0.45, length(p));
    outColor = vec4(encodeSRGB(colour), 1.0);
}
