// The rosette draws with the harmonograph's shared trail and beam functions; only its paper is
// its own.

// @function rosette_bg_f fragment
// The drawable filled with the paper colour (no blending), under the trace and the live stroke.
layout(std140, FRAGMENT_BUFFER(0)) uniform RosettePaperU { vec4 paperColor; };
layout(location = 0) out vec4 outColor;
void main() {
    outColor = paperColor;
}
