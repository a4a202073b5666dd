// The default shader library shared by the visualizer skins that have no inline source.
// Each file here is a GLSL 4.30 text of the GPU layer's form: a prelude, then sections opened by
// `// @function <name> <vertex|fragment|compute>`. The files are joined in name order and built
// into the program, so neither the application nor the plug-in looks for them at run time.
