// The radial mandala (skin radialMandala): a Julia set z <- z^2 + c sampled over a plane folded into
// mirrored wedges, coloured through five OKLab stops over the colour ramp and cut into stained-glass
// cells (bands of the ramp) with lead grout between them and spokes on the mirror lines.
// The field texel keeps linear RGB in rgb and the smooth escape count in alpha (-1 where the point
// does not escape), the same value as the CPU probe's, so the two can be compared.

// @function mandala_fs_v vertex
out vec2 vUV;
void main() {
    gl_Position = fullScreenTriangle(gl_VertexID, vUV);
}

// @function mandala_field_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform MandalaFieldU {
    vec2 c; float foldCount; float foldPhase;
    float iterLimit; float bailout2; float planeHalfWidth; float exposure;
    float rampSpan; float cellCount; float groutWidth; float spokeWidth;
    vec4 palette[5]; // near, mid, high, peak, interior
};
in vec2 vUV;
layout(location = 0) out vec4 outColor;
const float TWO_PI = 6.2831855;
float fmodT(float x, float y) {
    return x - y * trunc(x / y);
}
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
// The four ramp stops over u in [0, 1], blended in OKLab.
vec3 ramp(float u) {
    float x = clamp(u, 0.0, 1.0) * 3.0;
    if (x < 1.0) return mix(palette[0].xyz, palette[1].xyz, x);
    if (x < 2.0) return mix(palette[1].xyz, palette[2].xyz, x - 1.0);
    return mix(palette[2].xyz, palette[3].xyz, x - 2.0);
}
void main() {
    // The plane point of this texel, as the probe places its grid's cell centres.
    float x = (vUV.x - 0.5) * 2.0 * planeHalfWidth;
    float y = (vUV.y - 0.5) * 2.0 * planeHalfWidth;
    float wedge = TWO_PI / max(foldCount, 1.0);
    float phi = fmodT(atan(y, x) + foldPhase, TWO_PI);
    if (phi < 0.0) phi += TWO_PI;
    phi = fmodT(phi, wedge);
    if (phi < 0.0) phi += wedge;
    if (phi > wedge / 2.0) phi = wedge - phi;
    float r = sqrt(x * x + y * y);
    float zx = r * cos(phi);
    float zy = r * sin(phi);
    int limit = int(iterLimit);
    float nu = -1.0;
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
    }

    vec3 lab;
    if (nu < 0.0) {
        lab = palette[4].xyz;
    } else {
        // The ramp spans rampSpan iterations cut into cellCount cells; most of the escaping plane
        // sits in the first cell, the rest lights up through the stops.
        float u = clamp(nu / max(rampSpan, 1e-3), 0.0, 1.0);
        float cells = max(cellCount, 1.0);
        float cell = min(floor(u * cells), cells - 1.0);
        // Each pane: the ramp flattened towards its cell's own colour, tinted a little by a hash.
        vec3 pane = ramp((cell + 0.5) / cells);
        lab = mix(ramp(u), pane, 0.45);
        float tint = h(cell * 12.9898 + floor(foldCount + 0.5) * 78.233) - 0.5;
        lab.x *= 1.0 + 0.12 * tint;
        lab.yz += vec2(0.015, -0.02) * tint;
        // Lead between the panes: the band boundaries of the ramp (past the first).
        float f = u * cells - cell;
        float edge = cell > 0.0 ? min(f, 1.0 - f) : 1.0 - f;
        float lead = 1.0 - smoothstep(0.5 * groutWidth, 0.5 * groutWidth + 0.04, edge);
        if (u >= 1.0) lead = 0.0;
        lab = mix(lab, palette[4].xyz * 0.6, lead);
    }
    // Spokes on the mirror lines of the fold, as lead with a faint glint.
    float spoke = min(phi, wedge / 2.0 - phi) * r / max(planeHalfWidth, 1e-3);
    float spokeLine = 1.0 - smoothstep(0.2 * spokeWidth, 0.2 * spokeWidth + 0.005, spoke);
    lab = mix(lab, vec3(palette[4].x * 0.5 + 0.04, palette[4].yz), spokeLine);
    vec3 colour = max(oklabToLinear(lab), vec3(0.0)) * exposure;
    outColor = vec4(colour, nu);
}

// @function mandala_present_f fragment
layout(std140, FRAGMENT_BUFFER(0)) uniform MandalaPresentU {
    vec2 aspectScale; float rotationSin; float rotationCos;
    float zoom; float blurRadius; float reserved0; float reserved1;
};
layout(FRAGMENT_TEXTURE(0)) uniform sampler2D field;
in vec2 vUV;
layout(location = 0) out vec4 outColor;
vec3 encodeSRGB(vec3 linear) {
    vec3 c = clamp(linear, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec2 p = (vUV - 0.5) * aspectScale;
    p = vec2(p.x * rotationCos - p.y * rotationSin, p.x * rotationSin + p.y * rotationCos);
    p /= max(zoom, 1e-3);
    vec2 uv = p + 0.5;
    // Two bilinear taps half the radius either way along the diagonal: each averages four texels,
    // so together they spread over the blur radius at two fifths of the cost of five taps (the
    // present's taps are most of a frame's work on a software rasteriser).
    vec2 d = 0.5 * vec2(blurRadius);
    vec3 colour = 0.5 * (texture(field, uv + d).rgb + texture(field, uv - d).rgb);
    // The window's round frame: the field fades out past its inscribed circle.
    float radius = length(p);
    colour *= 1.0 - smoothstep(0.41, 0.45, radius);
    outColor = vec4(encodeSRGB(colour), 1.0);
}
