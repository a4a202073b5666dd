-- Ardour Lua session: loads a saved session, saves it again and closes it.
-- Arguments: session folder, session name.
local dir, name = arg[1], arg[2]
AudioEngine:set_backend("JACK", "", "")
AudioEngine:start(false)
if not load_session(dir, name) then
  print("ERROR: session did not load")
  os.exit(2)
end
Session:save_state("", false, false, false, false, false)
close_session()
print("SAVED")
io.stdout:flush()
