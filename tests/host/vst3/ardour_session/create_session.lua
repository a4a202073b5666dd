-- Ardour Lua session: a MIDI track "M" with MirelumeFX as its instrument, two audio inputs and
-- input monitoring; says READY, plays for the given seconds while the test drives JACK, then
-- saves the session and closes it.
-- Arguments: session folder, session name, seconds to play.
local dir, name, seconds = arg[1], arg[2], tonumber(arg[3])
AudioEngine:set_backend("JACK", "", "")
AudioEngine:start(false)
if not create_session(dir, name, 48000) then
  print("ERROR: no session")
  os.exit(2)
end
local midi = ARDOUR.DataType("midi")
local audio = ARDOUR.DataType("audio")
local inputs = ARDOUR.ChanCount(midi, 1)
inputs:set(audio, 2)
local info = ARDOUR.LuaAPI.new_plugin_info("Mirelume FX", ARDOUR.PluginType.VST3)
if info:isnil() then
  print("ERROR: Ardour does not know Mirelume FX")
  os.exit(3)
end
local tracks = Session:new_midi_track(inputs, ARDOUR.ChanCount(audio, 2), false, info, nil, nil, 1, "M",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front()
local plugin = track:nth_plugin(0)
if plugin:isnil() then
  print("ERROR: no plug-in on the track")
  os.exit(4)
end
print("PLUGIN " .. plugin:display_name())
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
print("READY")
io.stdout:flush()
ARDOUR.LuaAPI.usleep(math.floor(seconds * 1000000))
Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
io.stdout:flush()
